// Who spoke, through the real speaker worker (sherpa-onnx with stand-in
// models), real FFmpeg and the stores: voices taking turns, one voice per
// channel, a recording in parts that keeps one label per voice and goes on
// after its worker was killed, and what is refused.
#include "ServiceFixture.h"
#include "core/SegmentRecord.h"
#include "core/TranscriptFormat.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "services/speakers/SpeakerLabelling.h"
#include "services/speakers/SpeakerModels.h"
#include "support/Fixtures.h"
#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>

using namespace quenlith;
using namespace quenlith::test;

namespace {

const QStringList kLow{"Good morning everyone. Today we will talk about the quarterly budget.",
                       "Of course. The travel costs are lower this year.",
                       "We will send the plans to everyone on Friday."};
const QStringList kHigh{"Thank you. I have a few questions about the travel costs.",
                        "That is good to hear. And what about the spring conference?",
                        "Wonderful. Then we can book the rooms next week."};

double seconds(const QString &wav)
{
    return double(QFileInfo(wav).size() - 44) / 32000.0;
}

struct Labels : ServiceFixture {
    Labels()
    {
        const StandInSpeakerModels models = speakerModels();
        QFile::link(models.segmentation, quenlith::SpeakerModels::segmentationPath());
        QFile::link(models.embedding, quenlith::SpeakerModels::embeddingPath());
    }

    // A dialogue of the given turns stored with one typed segment per turn
    // at the time it is said; the segments' speakers in turn order.
    QString storeDialogue(const QList<std::pair<Voice, QString>> &turns, const QString &name, double pause = 1.0)
    {
        const QString media = dialogue(turns, home.path() + "/" + name, pause);
        Segments segments;
        double at = 0.0;
        for (const auto &[who, text] : turns) {
            const double length = seconds(voice(text, who));
            segments.append(Segment{at + 0.1, at + length - 0.3, text, std::nullopt, {}});
            at += length + pause;
        }
        const QString stored = "File Name:    " + name + "\nTimestamp:    2026-12-17 10:00:00\n\n" +
                               TranscriptFormat::bodyOf(segments);
        records.transcripts().put(media, stored, segments);
        return media;
    }

    SpeakerLabelling::Outcome label(const QString &media, SpeakerChoice choice)
    {
        SpeakerLabelling::Outcome outcome;
        const QString failure = await([](SpeakerLabelling *l, QString media, double duration, SpeakerChoice choice,
                                         SpeakerLabelling::Outcome &into) -> QCoro::Task<> {
            into = co_await l->label(media, duration, choice);
        }(labelling.get(), media, mediaSeconds(media), choice, outcome), 300000);
        if (!failure.isEmpty())
            qWarning("labelling failed: %s", qPrintable(failure));
        return outcome;
    }

    static double mediaSeconds(const QString &media)
    {
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", media});
        probe.waitForFinished();
        return probe.readAllStandardOutput().trimmed().toDouble();
    }

    QList<std::optional<int>> speakersOf(const QString &media)
    {
        QList<std::optional<int>> speakers;
        for (const Segment &segment : records.transcripts().segments(media).value_or(Segments()))
            speakers << segment.speaker;
        return speakers;
    }

    // Labels recordings in parts of `seconds` from now on.
    void useParts(double seconds)
    {
        labelling = std::make_unique<SpeakerLabelling>(SpeakerLabelling::Parts{
            records, [] { return Platform::standardFolders().temporaryFolder(); }, [] { return false; }, {}, seconds});
    }

    std::unique_ptr<SpeakerLabelling> labelling = std::make_unique<SpeakerLabelling>(SpeakerLabelling::Parts{
        records, [] { return Platform::standardFolders().temporaryFolder(); }, [] { return false; }});
};

const SpeakerChoice kAutomatic{SpeakerChoice::Mode::Automatic, 0};

} // namespace

class SpeakerLabellingTest : public QObject {
    Q_OBJECT

private slots:
    void twoVoicesTakingTurnsAreTwoSpeakers()
    {
        Labels f;
        const QString media = f.storeDialogue({{Voice::Low, kLow[0]}, {Voice::High, kHigh[0]},
                                               {Voice::Low, kLow[1]}, {Voice::High, kHigh[1]}}, "talk.wav");
        const QString before = *f.records.transcripts().get(media);
        const SpeakerLabelling::Outcome outcome = f.label(media, kAutomatic);
        QCOMPARE(outcome.kind, SpeakerLabelling::Outcome::Kind::Labelled);
        QCOMPARE(outcome.speakers, 2);
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>{0, 1, 0, 1}));
        // The text form is as it was: one line per segment, none was shared.
        QCOMPARE(*f.records.transcripts().get(media), before);
        QCOMPARE(f.records.speakers().nameOf(media, 1), QString("Speaker 2"));
    }

    void oneVoiceIsOneSpeakerAndSilenceIsNobody()
    {
        Labels f;
        const QString media = f.storeDialogue({{Voice::Low, kLow[0]}, {Voice::Low, kLow[1]}}, "alone.wav", 6.0);
        // A line the engine made of the silence after the speech.
        Segments segments = *f.records.transcripts().segments(media);
        const double end = segments.last().end;
        segments.append(Segment{end + 2.5, end + 4.5, "Thank you for watching.", std::nullopt, {}});
        f.records.transcripts().put(media, "File Name:    alone.wav\nTimestamp:    x\n\n" +
                                               TranscriptFormat::bodyOf(segments), segments);
        const SpeakerLabelling::Outcome outcome = f.label(media, kAutomatic);
        QCOMPARE(outcome.speakers, 1);
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>{0, 0, std::nullopt}));
    }

    void oneVoicePerChannelIsLeftRightLeftRight()
    {
        Labels f;
        QStringList arguments;
        QString filter;
        const QList<std::pair<Voice, QString>> turns{{Voice::Low, kLow[0]}, {Voice::High, kHigh[0]},
                                                     {Voice::Low, kLow[1]}, {Voice::High, kHigh[1]}};
        // Each turn on its speaker's channel, the other channel quiet but not empty (a far microphone).
        for (int i = 0; i < turns.size(); ++i) {
            arguments << "-i" << voice(turns[i].second, turns[i].first);
            const bool left = i % 2 == 0;
            filter += QString("[%1:a]apad=pad_dur=1,pan=stereo|c0=%2*c0|c1=%3*c0[t%1];")
                          .arg(i).arg(left ? "1" : "0.05", left ? "0.05" : "1");
        }
        filter += "[t0][t1][t2][t3]concat=n=4:v=0:a=1[out]";
        const QString stereo = f.home.path() + "/interview.m4a";
        QVERIFY(ffmpeg(arguments + QStringList{"-filter_complex", filter, "-map", "[out]", stereo}));
        // Its transcript: the same lines as a dialogue at those times.
        const QString reference = f.storeDialogue(turns, "reference.wav");
        const QString text = QString(*f.records.transcripts().get(reference)).replace("reference.wav", "interview.m4a");
        f.records.transcripts().put(stereo, text, *f.records.transcripts().segments(reference));

        const SpeakerLabelling::Outcome outcome = f.label(stereo, {SpeakerChoice::Mode::Channels, 0});
        QCOMPARE(outcome.kind, SpeakerLabelling::Outcome::Kind::Labelled);
        QCOMPARE(f.speakersOf(stereo), (QList<std::optional<int>>{0, 1, 0, 1}));

        // A mono recording says so and keeps its transcript without labels.
        const QString mono = f.storeDialogue(turns, "mono.wav");
        const QString before = *f.records.transcripts().get(mono);
        const SpeakerLabelling::Outcome refused = f.label(mono, {SpeakerChoice::Mode::Channels, 0});
        QCOMPARE(refused.kind, SpeakerLabelling::Outcome::Kind::Mono);
        QVERIFY(refused.reason.startsWith("mono.wav has one channel"));
        QCOMPARE(*f.records.transcripts().get(mono), before);
        QCOMPARE(f.speakersOf(mono), (QList<std::optional<int>>(4, std::nullopt)));
    }

    // Three parts: the same voice keeps its label from part to part, and a
    // worker killed in the middle costs the labels but not the transcript;
    // labelling again goes on after the parts already done.
    void partsKeepOneLabelPerVoiceAndGoOnAfterAKill()
    {
        Labels f;
        QList<std::pair<Voice, QString>> turns;
        for (int i = 0; i < 3; ++i)
            turns << std::pair{i == 1 ? Voice::High : Voice::Low, kLow[i]} << std::pair{i == 1 ? Voice::Low : Voice::High, kHigh[i]};
        const QString media = f.storeDialogue(turns, "long.wav");
        // Three parts of equal length: each has the two voices in it.
        f.useParts(Labels::mediaSeconds(media) / 3.0 + 0.01);
        const QString before = *f.records.transcripts().get(media);

        // Killed once the first part is done.
        QTimer killer;
        QObject::connect(&killer, &QTimer::timeout, [&] {
            const auto progress = f.records.speakers().progress(media);
            if (progress && progress->partsDone == 1) {
                QProcess::execute("pkill", {"-KILL", "-f", "quenlith-diarizer --segmentation"});
                killer.stop();
            }
        });
        killer.start(20);
        const SpeakerLabelling::Outcome killed = f.label(media, kAutomatic);
        QCOMPARE(killed.kind, SpeakerLabelling::Outcome::Kind::Failed);
        QVERIFY2(killed.reason.contains("signal 9"), qPrintable(killed.reason));
        QCOMPARE(*f.records.transcripts().get(media), before); // stored as it was, without labels
        QCOMPARE(f.records.speakers().progress(media)->partsDone, 1);

        const SpeakerLabelling::Outcome again = f.label(media, kAutomatic);
        QCOMPARE(again.kind, SpeakerLabelling::Outcome::Kind::Labelled);
        QCOMPARE(f.labelling->partsHeard(), 2); // the part done before is not heard again
        // Low, high | high, low | low, high: each voice one speaker throughout.
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>{0, 1, 1, 0, 0, 1}));
        QVERIFY(!f.records.speakers().progress(media));
    }

    // Automatic in the transcription service: the speaker models are fetched
    // the first time they are needed, then the stored transcript gets its
    // speakers; when they cannot be fetched the transcript is stored without
    // and the reason is said.
    void automaticFetchesTheModelsOnceAndAFailedFetchKeepsTheTranscript()
    {
        Labels f;
        const QList<std::pair<Voice, QString>> turns{{Voice::Low, kLow[0]}, {Voice::High, kHigh[0]},
                                                     {Voice::Low, kLow[1]}, {Voice::High, kHigh[1]}};
        const QString media = f.storeDialogue(turns, "talk.wav");
        const Segments spoken = *f.records.transcripts().segments(media);
        // The engine hears the dialogue's sentences where they are said.
        QJsonArray segments;
        for (const Segment &segment : spoken)
            segments.append(QJsonObject{{"from_ts", qRound(segment.start * 100)}, {"to_ts", qRound(segment.end * 100)},
                                        {"text", " " + segment.text}});
        f.factory->answer = [segments](const QString &) -> std::optional<QJsonObject> { return result("x", segments); };

        // The stand-in models, served as the published files are; none is in place yet.
        const StandInSpeakerModels models = speakerModels();
        QList<quenlith::SpeakerModels::File> files;
        QHash<QByteArray, QByteArray> served;
        for (const auto &[name, made] : {std::pair(quenlith::SpeakerModels::files()[0].name, models.segmentation),
                                         std::pair(quenlith::SpeakerModels::files()[1].name, models.embedding)}) {
            QFile::remove(quenlith::SpeakerModels::folder() + "/" + name);
            const QByteArray bytes = readAll(made);
            served.insert("/" + name.toUtf8(), bytes);
            files.append({name, name, QUrl(), bytes.size(),
                          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), "MIT"});
        }
        bool refuse = true;
        TestHttpServer server([&](const TestHttpServer::Request &request) {
            TestHttpServer::Response response;
            response.status = refuse ? 404 : 200;
            response.body = refuse ? QByteArray() : served.value(request.path);
            return response;
        });
        for (quenlith::SpeakerModels::File &file : files)
            file.url = server.url("/" + file.name);
        TranscriptionService::Options options = TranscriptionService::defaultOptions();
        options.engineFactory = f.factory;
        options.modelBaseUrl = QUrl("http://127.0.0.1:9/");
        options.speakerModels.files = files;
        f.service = std::make_unique<TranscriptionService>(f.records, options);
        f.service->setSpeakerChoice(kAutomatic);
        f.placeModel(SpeechModel::base);
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        QSignalSpy missing(f.service.get(), &TranscriptionService::speakersMissing);

        // Refused: the transcript is kept, without speakers, and the reason is said.
        auto entry = f.queue(media, Labels::mediaSeconds(media));
        QCOMPARE(await(f.service->transcribeSingleFile(media, "en"), 120000), QString());
        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>(4, std::nullopt)));
        QCOMPARE(missing.size(), 1);
        QVERIFY2(missing[0][1].toString().startsWith("The speakers were not labelled: the speaker models could not be "
                                                     "downloaded (pyannote-segmentation-3.0.onnx: the server answered HTTP 404)"),
                 qPrintable(missing[0][1].toString()));

        // Served: fetched once, then the speakers are labelled.
        refuse = false;
        QCOMPARE(await(f.service->transcribeSingleFile(media, "en"), 120000), QString());
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>{0, 1, 0, 1}));
        QCOMPARE(missing.size(), 1);
        // What the review shows is the labelled transcript, not the run's text before it.
        QCOMPARE(f.service->getTranscriptionFromCache(media), f.records.transcripts().get(media));
        const qsizetype asked = server.requests().size();
        QCOMPARE(await(f.service->transcribeSingleFile(media, "en"), 120000), QString());
        QCOMPARE(server.requests().size(), asked);
    }

    void modelsThatAreNotModelsAreRefusedByName()
    {
        Labels f;
        const QString media = f.storeDialogue({{Voice::Low, kLow[0]}}, "short.wav");
        QFile::remove(quenlith::SpeakerModels::segmentationPath());
        writeAll(quenlith::SpeakerModels::segmentationPath(), "not a model");
        const SpeakerLabelling::Outcome outcome = f.label(media, kAutomatic);
        QCOMPARE(outcome.kind, SpeakerLabelling::Outcome::Kind::Failed);
        QVERIFY2(outcome.reason.contains(quenlith::SpeakerModels::segmentationPath()), qPrintable(outcome.reason));
        QCOMPARE(f.speakersOf(media), (QList<std::optional<int>>{std::nullopt}));
        QFile::remove(quenlith::SpeakerModels::segmentationPath());
        QCOMPARE(f.label(media, kAutomatic).kind, SpeakerLabelling::Outcome::Kind::NoModels);
    }
};

QTEST_GUILESS_MAIN(SpeakerLabellingTest)
#include "SpeakerLabellingTest.moc"
