#include "ServiceFixture.h"

#include "core/FileKey.h"
#include "core/TranscriptFormat.h"
#include "store/RecordStore.h"
#include "support/Fixtures.h"

#include <QtTest>

using namespace quenlith;
using namespace quenlith::test;

namespace {

// Real FFmpeg for the whole-file extraction; chunk cuts (-ss) write a short WAV
// instead, so a run over hours of "recording" needs only a few seconds of media.
class ChunkCutter : public FfmpegRunner {
public:
    QCoro::Task<FfmpegResult> ffmpeg(QStringList arguments) override
    {
        if (!arguments.contains("-ss")) {
            FfmpegResult real = co_await ProcessFfmpegRunner::run("ffmpeg", arguments);
            co_return real;
        }
        const QString output = arguments.last();
        const int index = QFileInfo(output).baseName().section('_', 1).toInt();
        cuts << index;
        FfmpegResult result;
        if (failing.contains(index)) {
            result.returnCode = 1;
            result.output = "simulated failure";
            co_return result;
        }
        QFile::copy(silence(), output);
        result.returnCode = 0;
        co_return result;
    }
    QCoro::Task<FfmpegResult> ffprobe(QStringList arguments) override
    {
        FfmpegResult real = co_await ProcessFfmpegRunner::run("ffprobe", arguments);
        co_return real;
    }
    static QString silence()
    {
        static const QString path = [] {
            const QString file = fixturesFolder() + "/silence-1s.wav";
            if (!QFileInfo::exists(file))
                test::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "1", "-c:a", "pcm_s16le", file});
            return file;
        }();
        return path;
    }
    QList<int> cuts;
    QList<int> failing;
};

struct ChunkFixture : ServiceFixture {
    ChunkFixture()
    {
        Platform::registerFfmpegRunner(cutter);
        placeModel(SpeechModel::base);
        media = mediaFolder.path() + "/long lesson.mp4";
        makeMedia(speechWav("A long lesson begins."), media, false);
    }
    QString key() const { return getFileKey(media); }
    RecordStore &box() { return *stores.find("transcriptions"); }
    QString transcriptFile() const { return mediaFolder.path() + "/long lesson_quenlith/transcript.txt"; }

    std::shared_ptr<ChunkCutter> cutter = std::make_shared<ChunkCutter>();
    QTemporaryDir mediaFolder;
    QString media;
};

// Chunk i answers with its own words at 1.5 s into the chunk.
std::optional<QJsonObject> chunkAnswer(const QString &path)
{
    const QString name = QFileInfo(path).baseName();
    const QString text = QString(" words of %1").arg(name);
    return result(text, QJsonArray{QJsonObject{{"from_ts", 150}, {"to_ts", 400}, {"text", text}}});
}

// The text a run keeps for chunk i of chunkAnswer.
QString chunkText(int i)
{
    return QString("%1 words of segment_%2\n").arg(TranscriptFormat::formatTimestamp(i * 1200.0 + 2)).arg(i);
}

// The stored transcript without its header lines.
QString storedBody(const QString &stored)
{
    return stored.mid(stored.indexOf("\n\n") + 2);
}

// Starts a task without waiting for it; `done` turns true when it has ended.
template <typename T>
void start(QCoro::Task<T> task, bool &done)
{
    [](QCoro::Task<T> inner, bool &finished) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (const std::exception &) {
        }
        finished = true;
    }(std::move(task), done);
}

} // namespace

class ChunkedTranscriptionTest : public QObject {
    Q_OBJECT

private slots:
    void aRunContinuesAfterTheStoredResumePoint()
    {
        ChunkFixture f;
        f.factory->answer = chunkAnswer;
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        f.box().put(f.key() + "_last_successful_chunk_index", "2");
        QDir().mkpath(QFileInfo(f.transcriptFile()).path());
        writeAll(f.transcriptFile(), "earlier chunks\n");
        auto entry = f.queue(f.media, 5 * 1200.0);
        QList<double> progress;
        connect(&f.service->mediaQueue(), &MediaQueue::entryChanged, this, [&] {
            if (progress.isEmpty() || progress.last() != entry->progress)
                progress << entry->progress;
        });
        await(f.service->transcribeSingleFile(f.media, "en"), 120000);

        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QCOMPARE(f.cutter->cuts, QList<int>({3, 4}));
        QVERIFY(progress.contains(0.78));
        const QString stored = *f.box().get(f.key());
        QVERIFY2(stored.endsWith("\n\n[01:00:02] words of segment_3\n\n[01:20:02] words of segment_4\n"), qPrintable(stored));
        const QString transcript = QString::fromUtf8(readAll(f.transcriptFile()));
        QVERIFY(transcript.startsWith("earlier chunks\n\n[RECOVERY] Transcription resumed after system crash at segment 3\n"));
        QVERIFY(transcript.contains("[01:20:02] words of segment_4\n\n\n--- END OF CHUNK 5 ---\n"));
        QVERIFY(!transcript.contains("Transcription started: "));
        // A run that went through all its chunks leaves no chunk records behind.
        for (const char *suffix : {"_last_successful_chunk_index", "_chunk_progress", "_processing_started"})
            QVERIFY2(!f.box().containsKey(f.key() + suffix), suffix);
        QVERIFY(QDir(Platform::standardFolders().temporaryFolder()).entryList(QDir::Files).isEmpty());
    }

    void aStopInAChunkKeepsTheCompletedChunksAsTheResumePointAndLeavesNoCrashMark()
    {
        ChunkFixture f;
        f.factory->answer = chunkAnswer;
        // Chunk 0 is recognised at once; chunk 1 (the second engine) takes long and is stopped.
        f.factory->onCreate = [&] {
            f.factory->recognitionTime = f.factory->creates == 2 ? std::chrono::milliseconds(30000)
                                                                 : std::chrono::milliseconds(20);
        };
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 3 * 1200.0);
        bool done = false;
        start(f.service->transcribeSingleFile(f.media, "en"), done);
        QTRY_VERIFY_WITH_TIMEOUT(f.box().get(f.key() + "_last_successful_chunk_index") == QString("0"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(f.factory->lastEngine && f.factory->lastEngine->audioPaths.contains("segment_1.wav"), 60000);
        f.service->requestStop();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

        QCOMPARE(entry->status, TranscriptionStatus::pending);
        QVERIFY(entry->failureReason.isEmpty());
        QCOMPARE(f.cutter->cuts, QList<int>({0, 1}));
        QVERIFY(!f.box().containsKey(f.key())); // no transcript of part of the recording
        QCOMPARE(f.box().get(f.key() + "_last_successful_chunk_index"), QString("0"));
        QVERIFY(!f.box().containsKey(f.key() + "_processing_started")); // a stop is no crash
        QVERIFY(QDir(Platform::standardFolders().temporaryFolder()).entryList(QDir::Files).isEmpty());

        // The next run goes on after the completed chunk.
        f.service->clearStopRequest();
        await(f.service->transcribeSingleFile(f.media, "en"), 120000);
        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QCOMPARE(f.cutter->cuts, QList<int>({0, 1, 1, 2}));
    }

    void aFullRunWritesTheHeaderMarkersAndPlaceholders()
    {
        ChunkFixture f;
        f.factory->answer = [](const QString &path) -> std::optional<QJsonObject> {
            if (path.endsWith("segment_1.wav"))
                return result("  ");
            if (path.endsWith("segment_2.wav"))
                throw EngineError(EngineError::Kind::WorkerEnded, "connection_lost", "Lost connection to the speech engine worker: crashed");
            return chunkAnswer(path);
        };
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 3000.0);
        QStringList statuses;
        f.service->onStatusMessage = [&](const QString &text) { statuses << text; };
        await(f.service->transcribeSingleFile(f.media, "en"), 120000);

        QCOMPARE(entry->status, TranscriptionStatus::completed);
        const QString transcript = QString::fromUtf8(readAll(f.transcriptFile()));
        QVERIFY(transcript.startsWith("Transcription started: "));
        QVERIFY(transcript.contains("\nFile: long lesson.mp4\nTotal duration: 50.0 minutes\nChunks: 3\n" + QString(60, '=') + "\n\n"));
        QVERIFY(transcript.contains("[00:00:02] words of segment_0\n\n\n--- END OF CHUNK 1 ---\n"));
        QVERIFY(transcript.contains("[00:20:00] --- Empty transcription segment ---\n"));
        QVERIFY(transcript.contains("\n--- ERROR IN CHUNK 3 (SKIPPED) ---\n"));
        QCOMPARE(statuses.first(), QString("Processing chunk 1/3..."));
        QVERIFY(statuses.contains("Auto-saving... (20.0 min, chunk 1/3)"));
        QCOMPARE(statuses.last(), QString("Ready"));
        QVERIFY(f.box().get(f.key())->endsWith("\n\n[00:00:02] words of segment_0\n"));
        QVERIFY(!f.box().containsKey(f.key() + "_processing_started"));
        // The next file finds a prepared engine again.
        QVERIFY(f.service->engineHost().isInitialized());
    }

    void everyChunkIsGivenTheWordsToExpect()
    {
        ChunkFixture f;
        f.factory->answer = [](const QString &path) -> std::optional<QJsonObject> { return chunkAnswer(path); };
        f.service->engineHost().setWordsToExpect("Ultramarine, burnt sienna");
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 3000.0);
        await(f.service->transcribeSingleFile(f.media, "en"), 120000);
        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QStringList given;
        for (const auto &engine : f.factory->engines)
            for (const Decoding &decoding : engine->decodings)
                given << decoding.wordsToExpect;
        QCOMPARE(given, QStringList(3, "Ultramarine, burnt sienna"));
    }

    void aRunWithoutAnyChunkTextFails()
    {
        ChunkFixture f;
        f.cutter->failing = {0, 1, 2};
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 2700.5);
        await(f.service->transcribeSingleFile(f.media, "en"), 60000);
        QCOMPARE(entry->status, TranscriptionStatus::failed);
        QCOMPARE(entry->failureReason, QString("Transcription returned no results")); // on its card
        // Every chunk was cut and none of them reached the engine; nothing is stored.
        QCOMPARE(f.cutter->cuts, QList<int>({0, 1, 2}));
        QVERIFY(f.factory->lastEngine); // prepared by initialize()
        QCOMPARE(f.factory->lastEngine->audioPaths.size(), 0);
        QVERIFY(!f.box().containsKey(f.key()));
    }

    void aLoopInAChunkKeepsOneCopy()
    {
        ChunkFixture f;
        f.cutter->failing = {1, 2};
        f.factory->answer = [](const QString &) {
            QJsonArray segments;
            const QStringList texts{" Welcome.", " Thank you.", " Thank you.", " Thank you.", " Next."};
            for (qsizetype i = 0; i < texts.size(); ++i)
                segments.append(QJsonObject{{"from_ts", i * 400}, {"to_ts", i * 400 + 300}, {"text", texts[i]}});
            return result(texts.join(QString()), segments);
        };
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 2700.5);
        LogCapture log;
        await(f.service->transcribeSingleFile(f.media, "en"), 60000);
        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QCOMPARE(storedBody(*f.box().get(f.key())), QString("[00:00:00] Welcome.\n[00:00:04] Thank you.\n[00:00:16] Next.\n"));
        QVERIFY(log.contains("⚠️ Repetition loop at [00:00:04]: removed 2 repeats of \"Thank you.\", one copy kept"));
    }

    void recoveryFindsCrashedRunsAtPreparation()
    {
        ChunkFixture f;
        RecordStore &box = f.box();
        const QString crashed = f.key();                    // queued, transcript file present
        const QString queuedNoFile = getFileKey("/v/other lesson.mp4");
        const QString unqueued = getFileKey("/v/not queued.mp4");
        const QString stale = getFileKey("/v/stale.mp4");
        const QString staleAbove = getFileKey("/v/stale above.mp4");
        const QString malformed = getFileKey("/v/malformed.mp4");
        box.put(crashed + "_processing_started", "0");
        box.put(queuedNoFile + "_processing_started", "4");
        box.put(queuedNoFile + "_last_successful_chunk_index", "1");
        box.put(unqueued + "_processing_started", "3");
        box.put(unqueued + "_last_successful_chunk_index", "2");
        box.put(stale + "_processing_started", "3");
        box.put(stale + "_last_successful_chunk_index", "3");
        box.put(staleAbove + "_processing_started", "3");
        box.put(staleAbove + "_last_successful_chunk_index", "5");
        box.put(malformed + "_processing_started", "abc");
        QDir().mkpath(QFileInfo(f.transcriptFile()).path());
        writeAll(f.transcriptFile(), "chunk 0 was running\n");
        auto first = f.queue(f.media, 3000.0);
        auto second = f.queue("/v/other lesson.mp4", 6000.0);

        QStringList notices;
        f.service->onStatusMessage = [&](const QString &text) { notices << text; };
        QCOMPARE(await(f.service->engineHost().initialize()), QString());

        QCOMPARE(notices, QStringList({"A crash was detected. The corrupted segment was skipped to preserve the rest of your data."}));
        QCOMPARE(box.get(crashed + "_last_successful_chunk_index"), QString("0"));
        QCOMPARE(box.get(queuedNoFile + "_last_successful_chunk_index"), QString("4"));
        QCOMPARE(box.get(unqueued + "_last_successful_chunk_index"), QString("3"));
        QCOMPARE(box.get(stale + "_last_successful_chunk_index"), QString("3"));
        QCOMPARE(box.get(staleAbove + "_last_successful_chunk_index"), QString("5"));
        for (const QString &key : {crashed, queuedNoFile, unqueued, stale, staleAbove})
            QVERIFY(!box.containsKey(key + "_processing_started"));
        QCOMPARE(box.get(malformed + "_processing_started"), QString("abc"));

        QVERIFY(QString::fromUtf8(readAll(f.transcriptFile())).endsWith(
            "\n[SYSTEM RECOVERY] Skipping corrupted audio segment (Chunk #1)\n"));
        QVERIFY(!QFileInfo::exists("/v/other lesson_quenlith"));
        for (const auto &entry : {first, second}) {
            QCOMPARE(entry->status, TranscriptionStatus::failed);
            QVERIFY(entry->canResume);
        }
    }

    void nothingToRecoverSaysSo()
    {
        ChunkFixture f;
        LogCapture log;
        QStringList notices;
        f.service->onStatusMessage = [&](const QString &text) { notices << text; };
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        QVERIFY(log.contains("✅ No crashed transcription sessions found"));
        QVERIFY(notices.isEmpty());
    }

    void resumeChecksItsFileAndSkipChunkMovesTheStart()
    {
        ChunkFixture f;
        f.factory->answer = chunkAnswer;
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        QCOMPARE(await(f.service->resumeChunkedTranscription("/v/unknown.mp4", 1)), QString("File not found in queue"));
        auto withoutDuration = f.queue("/v/no duration.mp4");
        withoutDuration->status = TranscriptionStatus::failed;
        withoutDuration->canResume = true;
        QCOMPARE(await(f.service->resumeChunkedTranscription("/v/no duration.mp4", 1)), QString("File duration not available"));
        QVERIFY(withoutDuration->canResume);
        QCOMPARE(withoutDuration->status, TranscriptionStatus::failed);

        for (const std::optional<QString> &stored : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("x")}) {
            if (stored)
                f.box().put(f.key() + "_last_successful_chunk_index", *stored);
            std::optional<int> last = 7;
            await([](TranscriptionService *s, QString path, std::optional<int> &out) -> QCoro::Task<> {
                out = co_await s->getLastSuccessfulChunk(path);
            }(f.service.get(), f.media, last));
            QVERIFY(!last);
        }

        // Resume point 1 of 4 chunks; "Skip Chunk & Resume" passes 1 + 2 and skips chunk 2.
        f.box().put(f.key() + "_last_successful_chunk_index", "1");
        auto entry = f.queue(f.media, 4 * 1200.0);
        entry->status = TranscriptionStatus::failed;
        entry->canResume = true;
        QCOMPARE(await(f.service->resumeChunkedTranscription(f.media, 3), 120000), QString());
        QCOMPARE(f.cutter->cuts, QList<int>({3}));
        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QVERIFY(!entry->canResume);
        QVERIFY(f.box().get(f.key())->endsWith("\n\n[01:00:02] words of segment_3\n"));
    }

    void aContinuedRunStoresTheWholeRecording_data()
    {
        QTest::addColumn<int>("crashedChunk");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("cuts");
        QTest::addColumn<QList<int>>("storedChunks");
        QTest::newRow("resume after a crash in chunk 2 of 3") << 1 << "resume" << QList<int>{2} << QList<int>{0, 2};
        QTest::newRow("full run after a recovered crash") << 1 << "transcribe" << QList<int>{2} << QList<int>{0, 2};
        QTest::newRow("resume after a crash in the last chunk") << 2 << "resume" << QList<int>{} << QList<int>{0, 1};
        QTest::newRow("skip after a crash in the last chunk") << 2 << "skip" << QList<int>{} << QList<int>{0, 1};
    }

    // The records a run leaves when the process ends in chunk `crashedChunk`;
    // recovery skips that chunk, and the run that follows ends with the text
    // of every chunk that has one, earlier runs included.
    void aContinuedRunStoresTheWholeRecording()
    {
        QFETCH(int, crashedChunk);
        QFETCH(QString, action);
        QFETCH(QList<int>, cuts);
        QFETCH(QList<int>, storedChunks);
        ChunkFixture f;
        f.factory->answer = chunkAnswer;
        QStringList kept;
        for (int i = 0; i < crashedChunk; ++i)
            kept << chunkText(i);
        f.box().put(f.key() + "_processing_started", QString::number(crashedChunk));
        f.box().put(f.key() + "_last_successful_chunk_index", QString::number(crashedChunk - 1));
        f.box().put(f.key() + "_chunk_progress", kept.join('\n'));
        QDir().mkpath(QFileInfo(f.transcriptFile()).path());
        writeAll(f.transcriptFile(), "chunks before the crash\n");
        auto entry = f.queue(f.media, 3000.0);
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        QVERIFY(entry->canResume);

        if (action == "transcribe") {
            await(f.service->transcribeSingleFile(f.media, "en"), 120000);
        } else {
            // What the file list passes: the resume point + 1, or + 2 to skip a chunk.
            const int resumePoint = f.box().get(f.key() + "_last_successful_chunk_index")->toInt();
            const int chunk = resumePoint + (action == "skip" ? 2 : 1);
            QCOMPARE(await(f.service->resumeChunkedTranscription(f.media, chunk), 120000), QString());
        }

        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QCOMPARE(f.cutter->cuts, cuts);
        QStringList expected;
        for (int i : storedChunks)
            expected << chunkText(i);
        QCOMPARE(storedBody(*f.box().get(f.key())), expected.join('\n'));
        for (const char *suffix : {"_last_successful_chunk_index", "_chunk_progress", "_processing_started"})
            QVERIFY2(!f.box().containsKey(f.key() + suffix), suffix);
        // The auto-save transcript is continued, never started again.
        QVERIFY(QString::fromUtf8(readAll(f.transcriptFile())).startsWith("chunks before the crash\n"));
    }

    void liveWorkIsNeitherRecoveredNorSwitchedUnderneath_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("model change during a preparation") << "preparation";
        QTest::newRow("model change during a chunked run") << "run";
        QTest::newRow("preparation during a chunked run") << "recovery";
    }

    void liveWorkIsNeitherRecoveredNorSwitchedUnderneath()
    {
        QFETCH(QString, during);
        ChunkFixture f;
        f.placeModel(SpeechModel::tiny);
        QList<SpeechModel> models;
        QStringList statuses;
        f.service->onStatusMessage = [&](const QString &text) { statuses << text; };
        bool changed = false;
        auto changeToTiny = [&] { start(f.service->engineHost().changeModel(SpeechModel::tiny), changed); };

        if (during == "preparation") {
            bool prepared = false;
            start(f.service->engineHost().initialize(), prepared);
            changeToTiny();
            QTRY_VERIFY(prepared && changed);
            QVERIFY(statuses.contains("The change to Speed First will take effect when the engine preparation ends"));
            QCOMPARE(f.service->engineHost().currentModel(), SpeechModel::tiny);
            QVERIFY(f.service->engineHost().isReady());
            QCOMPARE(f.factory->lastEngine->model, SpeechModel::tiny);
            return;
        }

        bool prepared = false;
        if (during == "run") {
            f.factory->answer = [&](const QString &path) {
                if (path.endsWith("segment_1.wav"))
                    changeToTiny();
                return chunkAnswer(path);
            };
        } else {
            // Chunk 0 gives nothing, so its mark stays while the engine is
            // prepared again for chunk 1; a preparation from outside comes then.
            f.factory->answer = [](const QString &path) -> std::optional<QJsonObject> {
                if (path.endsWith("segment_0.wav"))
                    return std::nullopt;
                return chunkAnswer(path);
            };
        }
        QCOMPARE(await(f.service->engineHost().initialize()), QString());
        auto entry = f.queue(f.media, 3000.0);
        f.factory->onCreate = [&] {
            models << f.service->engineHost().currentModel();
            if (during == "recovery" && f.factory->creates == 2)
                start(f.service->engineHost().initialize(), prepared);
        };
        await(f.service->transcribeSingleFile(f.media, "en"), 120000);

        QCOMPARE(entry->status, TranscriptionStatus::completed);
        QVERIFY(!entry->canResume);
        QVERIFY(!QString::fromUtf8(readAll(f.transcriptFile())).contains("[SYSTEM RECOVERY]"));
        if (during == "run") {
            QTRY_VERIFY(changed);
            QVERIFY(statuses.contains("The change to Speed First will take effect when the current transcription ends"));
            // Every chunk ran on the model the run started with; the change came after it.
            QCOMPARE(models, QList<SpeechModel>({SpeechModel::base, SpeechModel::base, SpeechModel::tiny}));
            QCOMPARE(f.factory->lastEngine->model, SpeechModel::tiny);
            QCOMPARE(f.service->engineHost().currentModel(), SpeechModel::tiny);
        } else {
            QTRY_VERIFY(prepared);
            QVERIFY(storedBody(*f.box().get(f.key())).contains(chunkText(2)));
        }
    }
};

QTEST_GUILESS_MAIN(ChunkedTranscriptionTest)
#include "ChunkedTranscriptionTest.moc"
