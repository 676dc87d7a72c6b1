// store-bench: measurements of a record store at library scale.
//   store-bench generate DIR [COUNT] [BYTES]   a transcriptions store of COUNT transcripts of about BYTES each
//   store-bench baseline FILE                  read the file in large blocks and run zlib's CRC-32 over it
//   store-bench open FILE                      open the store as the app does
//   store-bench startup HOME                   start the app view on HOME's stores, offscreen
//   store-bench save FILE SCRATCH              saves of a transcript into a copy of the store FILE in SCRATCH
// Each measuring command prints "<seconds> <peak growth in bytes>" for one run
// (save prints its own line, see saves()).
#include "LectureTranscript.h"
#include "app/AppView.h"
#include "core/FileKey.h"
#include "services/records/Records.h"
#include "services/records/TranscriptRecords.h"
#include "store/RecordStore.h"
#include "services/records/StoreNames.h"
#include "store/StoreRegistry.h"
#include "support/FakePlatform.h"
#include "ui/AppInitializer.h"
#include "ui/page/HomePage.h"
#include "ui/QuenlithApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using namespace quenlith;

namespace {

// Resident and peak resident memory of this process, in bytes.
qint64 procStatus(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// How long the event loop is kept from running: a 5 ms timer notes the
// longest gap between its ticks from the start (or restart) on.
class StallMeter {
public:
    StallMeter()
    {
        _clock.start();
        _ticker.setInterval(5);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            const qint64 now = _clock.elapsed();
            _longest = std::max(_longest, now - _lastTick);
            _lastTick = now;
        });
        _ticker.start();
    }
    void restart()
    {
        _clock.restart();
        _lastTick = 0;
        _longest = 0;
    }
    double seconds() const { return double(_clock.elapsed()) / 1000; }
    double longest() const { return double(_longest) / 1000; }

private:
    QElapsedTimer _clock;
    QTimer _ticker;
    qint64 _lastTick = 0;
    qint64 _longest = 0;
};

void report(double seconds, qint64 rssBefore)
{
    std::printf("%.4f %lld\n", seconds, static_cast<long long>(procStatus("VmHWM:") - rssBefore));
}

QString mediaPath(int index)
{
    return QStringLiteral("/courses/lecture-%1.mp4").arg(index);
}

int generate(const QString &folder, int count, int bytes)
{
    RecordStore::deleteFiles(folder, StoreNames::kTranscriptions);
    auto store = RecordStore::open(folder, StoreNames::kTranscriptions);
    QList<std::pair<QString, QString>> batch;
    for (int i = 0; i < count; ++i) {
        batch.append({getFileKey(mediaPath(i)), test::lectureTranscript(i, bytes)});
        if (batch.size() == 100) {
            store->putAll(batch);
            batch.clear();
        }
    }
    if (!batch.isEmpty())
        store->putAll(batch);
    std::printf("%lld\n", static_cast<long long>(store->fileSize()));
    return 0;
}

int baseline(const QString &path)
{
    const qint64 before = procStatus("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    std::vector<char> block(4 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.data()), uInt(got));
    ::close(fd);
    report(double(timer.nsecsElapsed()) / 1e9, before);
    return crc == 0 ? 0 : 0;
}

int openStore(const QString &path)
{
    const QFileInfo info(path);
    const qint64 before = procStatus("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    auto store = RecordStore::open(info.absolutePath(), info.completeBaseName());
    report(double(timer.nsecsElapsed()) / 1e9, before);
    return store->count() > 0 ? 0 : 1;
}

// Starts the application view as the app does and reports how long until the
// main page is shown, and the longest time the event loop was stalled meanwhile.
int startup(const QString &home)
{
    qputenv("HOME", home.toLocal8Bit());
    test::FakePlatform platform;
    StallMeter stalls;
    AppView view;
    view.resize(1000, 700);
    view.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (view.root() && view.root()->gate()->isInitialized() &&
            qobject_cast<page::HomePage *>(view.root()->gate()->currentWidget())) {
            std::printf("%.4f %.4f\n", stalls.seconds(), stalls.longest());
            QCoreApplication::exit(0);
        }
    });
    poll.start(1);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}

// Saves edited transcripts into a copy of the store as the review pane does,
// while a 5 ms timer measures how long the event loop is kept from running:
//  - one save that replaces a transcript;
//  - the save whose obsolete frame crosses the compaction threshold, after
//    enough replacements to bring the store just below it;
//  - a save every 50 ms while that compaction runs, until it is swapped in.
// Prints "<one save> <the save that starts the compaction> <longest save
// during the compaction> <longest event-loop stall from that save on>
// <seconds until the compacted file is in place> <saves during it>".
int saves(const QString &file, const QString &scratch)
{
    QDir().mkpath(scratch);
    const QString copy = RecordStore::storeFilePath(scratch, StoreNames::kTranscriptions);
    QFile::remove(copy);
    QFile::remove(RecordStore::compactionFilePath(scratch, StoreNames::kTranscriptions));
    if (!QFile::copy(file, copy))
        return 1;
    Records records(scratch);
    records.open({RecordKind::Transcripts});
    RecordStore &store = *records.registry().find(StoreNames::kTranscriptions);
    const int count = store.count();
    int next = 0;
    auto save = [&] {
        QElapsedTimer timer;
        timer.start();
        const int index = next++ % count;
        records.transcripts().put(mediaPath(index), test::lectureTranscript(index + 1, 38000));
        return double(timer.nsecsElapsed()) / 1e9;
    };

    const double one = save();
    // Just below the threshold: more than 60 obsolete frames and more than 15 % of the keys.
    const qint64 threshold = std::max<qint64>(60, qint64(count * 0.15));
    while (store.obsoleteFrames() < threshold)
        save();

    StallMeter stalls;
    double trigger = 0;
    double longestDuring = 0;
    int during = 0;
    QTimer saver;
    saver.setInterval(50);
    QObject::connect(&saver, &QTimer::timeout, [&] {
        if (!store.isCompacting()) {
            std::printf("%.4f %.4f %.4f %.4f %.3f %d\n", one, trigger, longestDuring, stalls.longest(),
                        stalls.seconds(), during);
            QCoreApplication::exit(0);
            return;
        }
        longestDuring = std::max(longestDuring, save());
        ++during;
    });
    QTimer::singleShot(20, [&] {
        stalls.restart();
        trigger = save();
        saver.start();
    });
    QTimer::singleShot(600000, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    const QString command = arguments.value(0);
    if (command == QStringLiteral("startup")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        return startup(arguments.value(1));
    }
    QCoreApplication application(argc, argv);
    if (command == QStringLiteral("generate"))
        return generate(arguments.value(1), arguments.value(2, QStringLiteral("5000")).toInt(),
                        arguments.value(3, QStringLiteral("38000")).toInt());
    if (command == QStringLiteral("baseline"))
        return baseline(arguments.value(1));
    if (command == QStringLiteral("open"))
        return openStore(arguments.value(1));
    if (command == QStringLiteral("save"))
        return saves(arguments.value(1), arguments.value(2));
    QTextStream(stderr) << "usage: store-bench generate DIR [COUNT] [BYTES] | baseline FILE | open FILE | startup HOME | save FILE SCRATCH\n";
    return 64;
}
