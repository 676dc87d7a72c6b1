/*
 * Drives the command-line tool through runCli and checks how its store subcommands (put, delete,
 * dump, verify, compact) and export handle a record-store file. The file is made in one of three
 * ways: by the tool itself, by writing StoreFrame::encodePut bytes directly, or by an open
 * RecordStore. Each test gets a fresh StoreCli fixture, so its temporary directory and the store
 * path inside it are its own. The checks cover exit codes from cli::exitcode, what is printed on
 * stdout and stderr, the exact bytes left on disk, and which lock or damaged-copy files remain.
 * Reading commands must leave a damaged file byte for byte as it was, while the first write after
 * damage repairs it.
 */
#include "cli/ExitCodes.h"
#include "core/FileKey.h"
#include "store/RecordStore.h"
#include "store/StoreFrame.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::test;

namespace {

class StoreCli : public ::testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed, which gtest does after each test,
    // so no store survives into the next test.
    QTemporaryDir dir;
    // The "transcriptions" store file inside the temporary directory, taken from RecordStore so
    // the tests use the same path the library itself would.
    QString path() const { return RecordStore::storeFilePath(dir.path(), "transcriptions"); }
};

TEST_F(StoreCli, PutDeleteAndDumpGoThroughTheStoreAsTheAppWritesIt)
{
    // Written first, so its frame must open the file; the value mixes Cyrillic and an emoji so any
    // change to the UTF-8 bytes would show.
    ASSERT_EQ(runCli({"store", "put", path(), "b", "два 🎙️"}).exitCode, 0);
    ASSERT_EQ(runCli({"store", "put", path(), "a", "x"}).exitCode, 0);
    ASSERT_EQ(runCli({"store", "put", path(), "c", "gone"}).exitCode, 0);
    // Deleting c leaves only a and b live, which the dump below must show as exactly two lines.
    ASSERT_EQ(runCli({"store", "delete", path(), "c"}).exitCode, 0);
    // The file must begin with exactly the frame encodePut builds, so the tool writes the same
    // format the library reads.
    EXPECT_TRUE(test::readAll(path()).startsWith(StoreFrame::encodePut("b", "два 🎙️")));

    const CliResult dump = runCli({"store", "dump", path()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    // dump prints one JSON object per line; SkipEmptyParts drops the empty piece after the
    // trailing newline.
    const QStringList lines = dump.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    // a comes out before b although b was put first, and the deleted c does not appear at all.
    EXPECT_EQ(first["key"].toString(), "a");
    EXPECT_EQ(first["value"].toString(), "x");
    EXPECT_EQ(second["key"].toString(), "b");
    EXPECT_EQ(second["value"].toString(), "два 🎙️");
    // No lock file is left behind once the commands have exited.
    EXPECT_FALSE(QFileInfo::exists(RecordStore::lockFilePath(dir.path(), "transcriptions")));
}

TEST_F(StoreCli, VerifyAndDumpReportADamagedTailWithoutTouchingTheFile)
{
    // Two intact frames back to back, the baseline for a clean verify that reads 2 frames.
    const QByteArray good = StoreFrame::encodePut("a", "1") + StoreFrame::encodePut("b", "2");
    test::writeAll(path(), good);
    const CliResult clean = runCli({"store", "verify", path()});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_TRUE(clean.out.contains("frames read: 2"));
    EXPECT_TRUE(clean.out.contains("damaged tail: none"));

    // Three bytes that form no frame, after the last good frame, must be reported as a 3-byte
    // damaged tail starting at good.size().
    test::writeAll(path(), good + "xyz");
    const CliResult damaged = runCli({"store", "verify", path()});
    // Damage at the end gives kStoreTornTail, a different code from the kStoreDamaged used below
    // for damage with intact frames after it.
    EXPECT_EQ(damaged.exitCode, cli::exitcode::kStoreTornTail);
    EXPECT_TRUE(damaged.out.contains(QString("damaged tail: 3 byte(s) from offset %1").arg(good.size())));
    // dump still prints both intact records, one line each, and ignores the tail.
    EXPECT_EQ(runCli({"store", "dump", path()}).out.count('\n'), 2);
    // Neither verify nor dump truncated the tail.
    EXPECT_EQ(test::readAll(path()), good + "xyz");
}

TEST_F(StoreCli, VerifyTellsDamageBeforeIntactRecordsAndForeignRecordsApart)
{
    const QByteArray a = StoreFrame::encodePut("a", "1");
    QByteArray b = StoreFrame::encodePut("b", "2");
    // Flipping the low bit of b's last byte keeps the frame's length but breaks its checksum, so
    // verify must report exactly b.size() bytes at offset a.size() and still read c.
    b[b.size() - 1] = char(b[b.size() - 1] ^ 0x01);
    test::writeAll(path(), a + b + StoreFrame::encodePut("c", "3"));
    const CliResult damaged = runCli({"store", "verify", path()});
    // An intact c after the broken frame makes this damage and not a torn tail.
    EXPECT_EQ(damaged.exitCode, cli::exitcode::kStoreDamaged);
    EXPECT_TRUE(damaged.out.contains(QString("damage: %1 byte(s) at offset %2 (checksum mismatch)").arg(b.size()).arg(a.size())))
        << damaged.out.toStdString();
    EXPECT_TRUE(damaged.out.contains("damaged tail: none"));

    // A frame built by unreadableFrame must end verify with kStoreFormatError, and the message
    // names the key kind and the frame's offset a.size().
    const QByteArray foreign = a + test::unreadableFrame("b", "2") + StoreFrame::encodePut("c", "3");
    test::writeAll(path(), foreign);
    const CliResult unreadable = runCli({"store", "verify", path()});
    EXPECT_EQ(unreadable.exitCode, cli::exitcode::kStoreFormatError);
    EXPECT_TRUE(unreadable.out.contains(QString("unknown key kind 9 at offset %1").arg(a.size()))) << unreadable.out.toStdString();
    // A format error leaves the file as it was.
    EXPECT_EQ(test::readAll(path()), foreign);

    // Every command pointed at a store file that does not exist exits with kNoInput; delete also
    // gets a key, which it takes as an extra argument.
    for (const QString action : {"dump", "verify", "compact", "delete"}) {
        const QStringList key = action == "delete" ? QStringList{"k"} : QStringList{};
        EXPECT_EQ(runCli(QStringList{"store", action, dir.filePath("missing.qstore")} + key).exitCode,
                  cli::exitcode::kNoInput) << action.toStdString();
    }
    // Looking at a missing store must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.qstore"))); // never created by looking at it
    // A file not named like a store is refused as a usage error, not as missing input.
    EXPECT_EQ(runCli({"store", "verify", dir.filePath("notes.txt")}).exitCode, cli::exitcode::kUsage);
}

// One flipped bit in the middle of a store costs that record only: the next
// write repairs the store and keeps every intact record and a copy.
TEST_F(StoreCli, APutAfterABitFlippedMidFileKeepsEveryIntactRecord)
{
    QByteArray bytes;
    qint64 eleventh = 0;
    // 100 frames, each with a 32-digit zero-padded key ending in _duration and a 5550-byte value;
    // eleventh records where frame 10 starts.
    for (int i = 0; i < 100; ++i) {
        if (i == 10)
            eleventh = bytes.size();
        bytes += StoreFrame::encodePut(QString("%1_duration").arg(i, 32, 10, QChar('0')).toUtf8(),
                                       QString(5550, QChar('x')).toUtf8());
    }
    // One bit flipped 200 bytes into frame 10, so only that frame should fail its check.
    bytes[eleventh + 200] = char(bytes[eleventh + 200] ^ 0x08);
    test::writeAll(path(), bytes);

    const CliResult dump = runCli({"store", "dump", path()});
    // 99 of the 100 records are dumped, and the skipped one is reported on stderr.
    EXPECT_EQ(dump.out.count('\n'), 99);
    EXPECT_TRUE(dump.err.contains("warning: damaged bytes skipped: ")) << dump.err.toStdString();
    EXPECT_EQ(test::readAll(path()), bytes) << "dump never changes the file";

    // The first write after the damage repairs the store and says so on stderr.
    const CliResult put = runCli({"store", "put", path(), "new", "value"});
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_TRUE(put.err.contains("🩹 Repaired transcriptions box")) << put.err.toStdString();
    const CliResult verified = runCli({"store", "verify", path()});
    EXPECT_EQ(verified.exitCode, 0) << verified.out.toStdString();
    // 100 live keys: the 99 intact records plus new; the damaged record is gone.
    EXPECT_TRUE(verified.out.contains("live keys: 100"));
    // The repair keeps exactly one copy of the file next to it, byte for byte as it was before the
    // put.
    const QStringList copies = QDir(dir.path()).entryList({"transcriptions.qstore.damaged-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readAll(dir.filePath(copies[0])), bytes);
}

// Commands that only read never change a store file, whatever they find in it.
TEST_F(StoreCli, ReadingCommandsLeaveADamagedLastRecordAsItIs)
{
    // export looks for the store under the home's Documents folder, so the store is built there
    // and environmentWithHome points the runs at dir as their home.
    const QString docs = dir.filePath("Documents");
    QDir().mkpath(docs);
    const QString store = RecordStore::storeFilePath(docs, "transcriptions");
    const QString media = dir.filePath("talk.mp4");
    // Keyed by getFileKey of the media path, the first record holds a transcript in the form
    // export reads, with [hh:mm:ss] markers before each line.
    const QByteArray first = StoreFrame::encodePut(getFileKey(media).toUtf8(),
                                                   "File Name:    talk.mp4\nTimestamp:    2025-03-07 09:05:03\n\n"
                                                   "[00:00:05] Hello\n[00:00:09] World\n");
    QByteArray last = StoreFrame::encodePut("0123456789abcdef0123456789abcdef_duration", "61.5");
    // Flipping a bit six bytes before the end damages only the last frame; verify below still
    // calls it damage at offset first.size(), with no torn tail.
    last[last.size() - 6] = char(last[last.size() - 6] ^ 0x02); // one flipped bit in the last value
    const QByteArray bytes = first + last;
    test::writeAll(store, bytes);
    const QProcessEnvironment home = environmentWithHome(dir.path());

    const CliResult txt = runCli({"export", "txt", media}, home);
    EXPECT_EQ(txt.exitCode, 0) << txt.err.toStdString();
    // Export reads only the intact first record and prints its marker lines as plain text lines.
    EXPECT_EQ(txt.out, "Hello\nWorld\n");
    const CliResult srt = runCli({"export", "srt", media}, home);
    EXPECT_EQ(srt.exitCode, 0) << srt.err.toStdString();
    // The SRT output begins with cue 1 at the five-second marker.
    EXPECT_TRUE(srt.out.startsWith("1\n00:00:05,000 --> ")) << srt.out.toStdString();
    const CliResult verify = runCli({"store", "verify", store});
    EXPECT_EQ(verify.exitCode, cli::exitcode::kStoreDamaged) << verify.out.toStdString();
    EXPECT_TRUE(verify.out.contains(QString("damage: %1 byte(s) at offset %2 (checksum mismatch)").arg(last.size()).arg(first.size())))
        << verify.out.toStdString();
    EXPECT_TRUE(verify.out.contains("damaged tail: none"));

    EXPECT_EQ(test::readAll(store), bytes);
    // Only the store file is in Documents: reading created neither a lock nor a damaged copy.
    EXPECT_EQ(QDir(docs).entryList(QDir::Files), QStringList({"transcriptions.qstore"})) << "no copy, no lock left behind";

    // Exporting from a home without stores creates none.
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty + "/Documents");
    // A home with an empty Documents folder gives export no input, and the folder stays empty.
    EXPECT_EQ(runCli({"export", "txt", media}, environmentWithHome(empty)).exitCode, cli::exitcode::kNoInput);
    EXPECT_TRUE(QDir(empty + "/Documents").isEmpty());
}

TEST_F(StoreCli, CompactDropsObsoleteFrames)
{
    {
        // The inner block closes the store before compact runs; the last test shows the tool
        // refusing a store that is still open.
        auto store = RecordStore::open(dir.path(), "transcriptions");
        // Twenty puts of one key leave nineteen obsolete frames ahead of the last.
        for (int i = 0; i < 20; ++i)
            store->put("k", QString::number(i));
    }
    const CliResult result = runCli({"store", "compact", path()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // After compact only the frame with the latest value, 19, remains.
    EXPECT_EQ(test::readAll(path()), StoreFrame::encodePut("k", "19"));
}

TEST_F(StoreCli, RefusesAStoreThatTheAppHasOpen)
{
    // While app holds the store open, the tool must refuse both writing and reading it.
    auto app = RecordStore::open(dir.path(), "transcriptions");
    app->put("k", "v");
    const QByteArray before = test::readAll(path());
    for (const QStringList &arguments : {QStringList{"store", "put", path(), "k", "other"},
                                         QStringList{"store", "dump", path()}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, cli::exitcode::kStoreInUse);
        EXPECT_TRUE(result.err.contains("is in use by another Quenlith process")) << result.err.toStdString();
    }
    // The refused put wrote nothing, and the app's value is unchanged.
    EXPECT_EQ(test::readAll(path()), before);
    EXPECT_EQ(app->get("k"), QString("v"));
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any test runs, so the Qt code the tests call has an application object.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
