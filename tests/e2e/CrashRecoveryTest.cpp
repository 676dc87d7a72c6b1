// A real crash in the middle of a chunked run: quenlith-cli transcribe is
// killed with SIGKILL while chunk index 1 is in the engine, then
// quenlith-cli resume recovers and finishes the file.
#include "core/FileKey.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::test;

namespace {

TEST(CrashRecovery, AKilledChunkedRunIsRecoveredAndResumed)
{
    QTemporaryDir home, media;
    installTinyModel(home.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.remove("XDG_DATA_HOME");
    environment.remove("XDG_RUNTIME_DIR");
    QDir(home.path()).mkpath("tmp");
    environment.insert("TMPDIR", home.path() + "/tmp");

    // 46 minutes: silence with a sentence near the start of each chunk.
    const QString speech = speechWav("A sentence in a long recording.");
    const QString recording = media.path() + "/long lecture.m4a";
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-i", speech, "-i", speech, "-filter_complex",
                        "[1:a]adelay=10000:all=1[a];[2:a]adelay=1250000:all=1[b];[0:a][a][b]amix=inputs=3:duration=first",
                        "-t", "2760", "-c:a", "aac", "-b:a", "32k", recording}));

    const QString store = home.path() + "/Documents/transcriptions.qstore";
    const QString key = getFileKey(recording);
    QProcess transcribe;
    transcribe.setProcessEnvironment(environment);
    transcribe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    transcribe.start(qEnvironmentVariable("QUENLITH_BIN", QCoreApplication::applicationDirPath()) + "/quenlith-cli",
                     {"transcribe", "--model", "tiny", recording});
    ASSERT_TRUE(transcribe.waitForStarted());

    // Wait until chunk index 1 is in the engine, then kill the whole process.
    QDeadlineTimer deadline(std::chrono::minutes(8));
    bool inChunkOne = false;
    while (!deadline.hasExpired() && transcribe.state() == QProcess::Running) {
        // Read without the store's lock, which the running transcription holds.
        if (peekStore(store).records.value(key + "_processing_started") == "1") {
            inChunkOne = true;
            break;
        }
        QThread::msleep(200);
    }
    ASSERT_TRUE(inChunkOne) << "chunk index 1 never started";
    transcribe.kill();
    transcribe.waitForFinished();

    // Nothing recorded before the kill is lost.
    const StorePeek afterCrash = peekStore(store);
    EXPECT_TRUE(afterCrash.clean) << afterCrash.problem.toStdString();
    EXPECT_EQ(afterCrash.records.value(key + "_last_successful_chunk_index"), "0");
    const QString transcript = media.path() + "/long lecture_quenlith/transcript.txt";
    const QString saved = QString::fromUtf8(readAll(transcript));
    EXPECT_TRUE(saved.contains("[00:00:00] " + kScriptText)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("--- END OF CHUNK 1 ---"));

    // Starting again recovers (resume point 1, mark removed, marker written) and finishes chunk 2.
    const CliResult resumed = runProgram("quenlith-cli", {"resume", "--model", "tiny", recording}, environment, 8 * 60 * 1000);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out.toStdString() << resumed.err.right(3000).toStdString();
    EXPECT_TRUE(resumed.err.contains("📝 Crash detected for fileKey: " + key + ", chunk 1, last successful: 0"));
    EXPECT_TRUE(resumed.err.contains("💾 Auto-skip: Updated last_successful_chunk_index to 1 (skipped chunk 2)"));
    EXPECT_TRUE(resumed.out.contains("resuming after chunk 2 ... completed")) << resumed.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readAll(transcript)).contains("\n[SYSTEM RECOVERY] Skipping corrupted audio segment (Chunk #2)\n"));

    const StorePeek final = peekStore(store);
    EXPECT_TRUE(final.clean) << final.problem.toStdString();
    const QString stored = final.records.value(key);
    EXPECT_TRUE(stored.startsWith("File Name:    long lecture.m4a\n")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("[00:40:00] " + kScriptText)) << stored.toStdString();
    EXPECT_FALSE(stored.contains("[00:00:00]"));
    EXPECT_FALSE(final.records.contains(key + "_processing_started"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
