// speaker-bench: labelling who spoke in a stored transcript, as a finished
// transcription with Automatic speakers does.
//   speaker-bench MEDIA SECONDS
// In a temporary home with the stand-in speaker models in place, stores a
// transcript of MEDIA (SECONDS long) with a made-up segment every 5 seconds,
// labels its speakers (Automatic, in parts of 20 minutes, through the real
// quenlith-diarizer and FFmpeg) and prints
//   <seconds of labelling> <speakers> <segments labelled> <segments>
//   <peak KiB of this program> <peak KiB of its largest child>
// The largest child is the speaker worker (FFmpeg's cuts are far smaller);
// it has ended and been waited for when the peaks are read.
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "engine/ProcessFfmpegRunner.h"
#include "core/TranscriptFormat.h"
#include "services/records/Records.h"
#include "services/records/StoreNames.h"
#include "services/records/TranscriptRecords.h"
#include "services/speakers/SpeakerLabelling.h"
#include "services/speakers/SpeakerModels.h"
#include "store/StoreRegistry.h"
#include "support/Fixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

using namespace quenlith;
using namespace quenlith::test;

namespace {

QCoro::Task<> label(SpeakerLabelling &labelling, QString media, double seconds, SpeakerLabelling::Outcome &into)
{
    into = co_await labelling.label(media, seconds, SpeakerChoice{SpeakerChoice::Mode::Automatic, 0});
}

// Whether a child of this process has not been waited for yet.
bool childLeft()
{
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

long peakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: speaker-bench MEDIA SECONDS\n");
        return 2;
    }
    const QString media = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const double seconds = QString::fromLocal8Bit(argv[2]).toDouble();

    TemporaryHome home;
    Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
    Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
    StoreRegistry stores{home.documents()};
    for (const QString &name : StoreNames::all())
        stores.open(name);
    Records records{stores};
    const StandInSpeakerModels models = speakerModels();
    QFile::link(models.segmentation, SpeakerModels::segmentationPath());
    QFile::link(models.embedding, SpeakerModels::embeddingPath());

    Segments segments;
    for (double at = 0.0; at + 5.0 <= seconds; at += 5.0)
        segments.append(Segment{at + 0.2, at + 4.8, QStringLiteral("A few words said at this point of the talk."),
                                std::nullopt, {}});
    records.transcripts().put(media, "File Name:    " + QFileInfo(media).fileName() +
                                         "\nTimestamp:    2026-03-01 10:00:00\n\n" + TranscriptFormat::bodyOf(segments),
                              segments);

    SpeakerLabelling labelling({.records = records,
                                .temporaryFolder = [] { return Platform::standardFolders().temporaryFolder(); },
                                .stopRequested = [] { return false; },
                                .labelled = {}});
    SpeakerLabelling::Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(label(labelling, media, seconds, outcome));
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    if (outcome.kind != SpeakerLabelling::Outcome::Kind::Labelled) {
        std::fprintf(stderr, "not labelled: %s\n", qPrintable(outcome.reason));
        return 1;
    }
    // The worker is killed as the labelling ends; its peak counts once it is waited for.
    const QDeadlineTimer deadline(10000);
    while (childLeft() && !deadline.hasExpired()) {
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (childLeft()) {
        std::fprintf(stderr, "the speaker worker did not end\n");
        return 1;
    }

    int labelled = 0;
    const Segments stored = records.transcripts().segments(media).value_or(Segments());
    for (const Segment &segment : stored)
        labelled += segment.speaker ? 1 : 0;
    std::printf("%.3f %d %d %d %ld %ld\n", elapsed, outcome.speakers, labelled, int(stored.size()),
                peakKiB(RUSAGE_SELF), peakKiB(RUSAGE_CHILDREN));
    return 0;
}
