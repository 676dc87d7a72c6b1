/*
 * Tests RecordStore, which keeps keyed string records as checksummed frames appended to one file
 * and guards the file with a lock file, a repair path for damaged files and a compaction that runs
 * in the background. Each test gets a fresh temporary folder through the RecordStoreTest fixture.
 * It writes frames either through the store or directly with StoreFrame and writeAll, then checks
 * the store's answers and the raw file bytes. The damage tests follow one order: a plain open must
 * refuse the bad file and leave it unchanged, and only an open in RepairDamage mode may cut the
 * file, keep a damaged-* copy and log what it skipped. The compaction tests push the
 * obsolete-frame count past 60, then wait with waitForCompaction or an event loop before checking
 * file size and contents.
 */
#include "store/RecordStore.h"
#include "store/StoreErrors.h"
#include "store/StoreFrame.h"
#include "store/StoreLock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>

using namespace quenlith;
using quenlith::test::appendBytes;
using quenlith::test::fromHex;
using quenlith::test::readAll;
using quenlith::test::writeAll;

namespace {

// Shared fixture: every test works inside its own QTemporaryDir, so store, lock, compaction and
// damaged-copy files never leak between tests and are removed with the folder.
class RecordStoreTest : public ::testing::Test {
protected:
    // Created per test; its path is the folder that every store path below is built from.
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
    QString storePath(const QString &name = QStringLiteral("s")) const
    {
        // Asks RecordStore for the file name, so the tests never hard-code the store file layout.
        return RecordStore::storeFilePath(folder(), name);
    }
    std::unique_ptr<RecordStore> open(const QString &name = QStringLiteral("s"))
    {
        // Opens in the default mode; the damage tests below use RecordStore::open directly when
        // they need Inspect or RepairDamage.
        return RecordStore::open(folder(), name);
    }
};

TEST_F(RecordStoreTest, NewStoreIsCreatedEmptyAndHoldsItsLock)
{
    auto store = open();
    EXPECT_TRUE(store->isEmpty());
    EXPECT_TRUE(QFileInfo::exists(storePath()));
    EXPECT_EQ(QFileInfo(storePath()).size(), 0);
    // The lock file exists only while a handle is open, and close() must remove it.
    EXPECT_TRUE(QFileInfo::exists(RecordStore::lockFilePath(folder(), "s")));
    store->close();
    EXPECT_FALSE(QFileInfo::exists(RecordStore::lockFilePath(folder(), "s")));
}

TEST_F(RecordStoreTest, PutAndDeleteAppendTheDocumentedBytes)
{
    auto store = open();
    store->put("a", "x");
    // This checks the exact bytes of one put frame, so any change to the frame encoding fails here
    // first.
    EXPECT_EQ(readAll(storePath()), fromHex("11000000 01 01 61 04 01000000 78 F9F8DA68"));
    store->remove("a");
    // The put frame is the first 17 bytes, so mid(17) is exactly the deletion frame that remove
    // appended.
    EXPECT_EQ(readAll(storePath()).mid(17), fromHex("0B000000 01 01 61 3C8107BD"));
    store->remove("a"); // absent: nothing is written
    // 17 bytes of put plus 11 bytes of deletion: the second remove of an absent key left the size
    // unchanged.
    EXPECT_EQ(readAll(storePath()).size(), 28);
}

TEST_F(RecordStoreTest, ValuesSurviveReopenInKeyOrder)
{
    {
        auto store = open();
        // The Cyrillic value, the emoji and the empty value check that UTF-8 round-trips through
        // the file, including a value of length zero.
        store->putAll({{"b", "два"}, {"a", "one 🎙️"}, {"Z", ""}});
        store->put("b", "two");
        store->removeAll({"missing", "Z"});
    }
    auto store = open();
    EXPECT_EQ(store->keys(), QStringList({"a", "b"}));
    EXPECT_EQ(store->get("a"), QString("one 🎙️"));
    EXPECT_EQ(store->get("b"), QString("two"));
    // The replaced value of b and the removal of Z together leave two obsolete frames by the
    // store's count. The key "missing" was never stored, so it adds nothing.
    EXPECT_EQ(store->obsoleteFrames(), 2);
}

// Values live in the file, not in memory: reads go to the file every time.
TEST_F(RecordStoreTest, ReadsFollowPutsAndCompactionAndRefuseBytesChangedOnDisk)
{
    auto store = open();
    store->putAll({{"a", "first"}, {"b", QString(70000, QChar(u'б'))}});
    EXPECT_EQ(store->get("a"), QString("first"));
    store->put("a", "second"); // a put between two reads
    EXPECT_EQ(store->get("a"), QString("second"));
    EXPECT_EQ(store->get("b"), QString(70000, QChar(u'б')));

    // A value's checksum follows its value, and only its value.
    const std::optional<std::uint32_t> second = store->valueChecksum("a");
    const std::optional<std::uint32_t> large = store->valueChecksum("b");
    ASSERT_TRUE(second && large);
    EXPECT_FALSE(store->valueChecksum("absent").has_value());

    // Before this loop, "a" already has one obsolete frame from the put of "second". 1 + 60 = 61
    // crosses the threshold on the last put.
    for (int i = 0; i < 60; ++i) // the 61st obsolete frame compacts the file
        store->put("a", QStringLiteral("v%1").arg(i));
    store->waitForCompaction();
    EXPECT_EQ(store->obsoleteFrames(), 0) << "compacted";
    EXPECT_EQ(store->get("a"), QString("v59"));
    EXPECT_EQ(store->get("b"), QString(70000, QChar(u'б')));
    // After compaction the value is v59, so the checksum differs from the one taken for "second".
    EXPECT_NE(store->valueChecksum("a"), second);
    EXPECT_EQ(store->valueChecksum("b"), large) << "moved by the compaction, not changed";
    store->put("a", "second");
    // Putting "second" again at a new offset gives back the earlier checksum, so the checksum
    // depends on the value's bytes and not on where they are stored.
    EXPECT_EQ(store->valueChecksum("a"), second);

    // Another program rewrites the bytes of the value of a under us.
    store->put("a", "v59");
    QByteArray bytes = readAll(storePath());
    // lastIndexOf finds the newest copy, which is the frame the index points to. Older v59 frames
    // may still be in the file.
    const qsizetype at = bytes.lastIndexOf("v59");
    ASSERT_GE(at, 0);
    // Turns v59 into v79 on disk without going through the store. This is possible only because
    // reads go to the file and are checked there.
    bytes[at + 1] = '7';
    writeAll(storePath(), bytes);
    try {
        store->get("a");
        FAIL() << "a changed value must not be returned";
    } catch (const Failure &error) {
        EXPECT_TRUE(error.message().contains("no longer check out")) << error.message().toStdString();
    }
    // The check is per value: one bad value does not make the other records unreadable.
    EXPECT_EQ(store->get("b"), QString(70000, QChar(u'б')));
}

TEST_F(RecordStoreTest, KeyLongerThan255BytesIsRefusedWithoutWriting)
{
    auto store = open();
    // 256 ASCII characters encode to 256 UTF-8 bytes, one over the limit. The refusal must come
    // before any byte reaches the file.
    EXPECT_THROW(store->put(QString(256, 'k'), "v"), Failure);
    EXPECT_TRUE(store->isEmpty());
    EXPECT_EQ(QFileInfo(storePath()).size(), 0);
}

// One row of a parameterized damage test: a name for the test, a function that builds the damaged
// file, and the result expected after opening.
struct DamageCase {
    const char *name;
    // Given the bytes of two good frames (a then b), returns the damaged file.
    QByteArray (*damage)(const QByteArray &a, const QByteArray &b);
    // Keys the store must report after the open or repair, in key order.
    QStringList keysLeft;
    int keptFrames; // how many of the two good frames remain
};

QStringList copiesOf(const QString &folder, const QString &name = QStringLiteral("s"))
{
    // Damaged copies carry a suffix after ".damaged-", so they are matched by pattern and counted
    // rather than named.
    return QDir(folder).entryList({name + ".qstore.damaged-*"}, QDir::Files);
}

// A write that a crash cut short: the next open cuts it off, but only after
// keeping the file as it was beside it.
class DamagedTailTest : public RecordStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedTailTest, OpensWithFramesBeforeTheDamageAndCutsTheFile)
{
    const QByteArray a = StoreFrame::encodePut("a", "1");
    const QByteArray b = StoreFrame::encodePut("b", "2");
    const QByteArray damaged = GetParam().damage(a, b);
    writeAll(storePath(), damaged);
    test::LogCapture log;
    auto store = open();
    EXPECT_EQ(store->keys(), GetParam().keysLeft);
    const QByteArray good = a + b;
    // Keeps either both frames or keptFrames copies of a's length. For example, FrameCutShort
    // keeps 1, so the file must be exactly a.
    EXPECT_EQ(readAll(storePath()), good.left(GetParam().keptFrames == 2 ? good.size() : GetParam().keptFrames * a.size()));
    const QStringList copies = copiesOf(folder());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(folder() + "/" + copies[0]), damaged) << "the file as it was is kept";
    // The log line must name the store and say what was cut. The next check requires it to name
    // the kept copy's path too.
    EXPECT_TRUE(log.anyStartsWith("🩹 Repaired s box: cut an incomplete last record")) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().join('\n').contains(folder() + "/" + copies[0]));
    // If the cut left any stray byte, c would follow it and the reopen would fail or miss c.
    store->put("c", "3"); // appends land right after the last good frame
    store.reset();
    EXPECT_TRUE(open()->containsKey("c"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTailTest,
    ::testing::Values(
        DamageCase{"ThreeStrayBytes", [](const QByteArray &a, const QByteArray &b) { return a + b + "xyz"; },
                   {"a", "b"}, 2},
        DamageCase{"FrameCutShort", [](const QByteArray &a, const QByteArray &b) { return a + b.left(9); }, {"a"}, 1},
        DamageCase{"OnlyTheLengthWritten", [](const QByteArray &a, const QByteArray &b) { return a + b.left(4); },
                   {"a"}, 1},
        DamageCase{"DeletionCutShort",
                   [](const QByteArray &a, const QByteArray &) { return a + StoreFrame::encodeDeletion("a").left(8); },
                   {"a"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes at the end that no crash during a write leaves behind: a whole last
// frame that does not check out, or bytes that never were a frame. A plain
// open refuses them and changes nothing; the repair keeps a copy first.
class DamagedEndTest : public RecordStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedEndTest, IsRefusedThenRepairedKeepingACopy)
{
    const QByteArray a = StoreFrame::encodePut("a", "1");
    const QByteArray b = StoreFrame::encodePut("b", "a longer value");
    const QByteArray damaged = GetParam().damage(a, b);
    writeAll(storePath(), damaged);

    // A plain open refuses the damage and changes nothing. Which bytes are cut is left to the
    // explicit repair mode.
    EXPECT_THROW(open(), StoreDamagedError);
    EXPECT_EQ(readAll(storePath()), damaged) << "a plain open changes nothing";
    {
        // Inspect mode reports the keys that a repair would keep, without writing the file or
        // making a copy.
        auto inspected = RecordStore::open(folder(), "s", RecordStore::OpenMode::Inspect);
        EXPECT_EQ(inspected->keys(), GetParam().keysLeft);
    }
    EXPECT_EQ(readAll(storePath()), damaged) << "nor does a look";
    EXPECT_TRUE(copiesOf(folder()).isEmpty());

    test::LogCapture log;
    {
        auto store = RecordStore::open(folder(), "s", RecordStore::OpenMode::RepairDamage);
        EXPECT_EQ(store->keys(), GetParam().keysLeft);
    }
    // keptFrames is 0 or 1 here: either an empty file or exactly frame a.
    EXPECT_EQ(readAll(storePath()), a.left(GetParam().keptFrames * a.size()));
    const QStringList copies = copiesOf(folder());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(folder() + "/" + copies[0]), damaged);
    EXPECT_TRUE(log.anyStartsWith("🩹 Repaired s box: skipped")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(open()->keys(), GetParam().keysLeft) << "the repaired store opens cleanly";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEndTest,
    ::testing::Values(
        DamageCase{"WrongChecksumInTheLastFrame",
                   [](const QByteArray &a, const QByteArray &b) {
                       QByteArray bad = b;
                       // XOR 0x55 changes the last byte, which rechecked below shows is part of
                       // the checksum, so the frame is whole but fails its check.
                       bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
                       return a + bad;
                   },
                   {"a"}, 1},
        DamageCase{"FlippedByteInTheLastValue",
                   [](const QByteArray &a, const QByteArray &b) {
                       QByteArray bad = b;
                       // Flips one bit inside b's bytes without fixing the checksum, so the frame
                       // no longer checks out.
                       bad[14] = char(bad[14] ^ 0x01);
                       return a + bad;
                   },
                   {"a"}, 1},
        DamageCase{"ImpossibleLength",
                   [](const QByteArray &a, const QByteArray &) { return a + QByteArray("\x05\x00\x00\x00zzzz", 8); },
                   {"a"}, 1},
        DamageCase{"ZerosAfterTheLastFrame", [](const QByteArray &a, const QByteArray &) { return a + QByteArray(40, 0); },
                   {"a"}, 1},
        DamageCase{"RandomBytesOnly", [](const QByteArray &, const QByteArray &) { return test::randomBytes(4096); }, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// A frame with its checksum made right again after `change`.
QByteArray rechecked(QByteArray frame, const std::function<void(QByteArray &)> &change)
{
    // The checksum is recomputed after `change`, so the result differs from a valid frame only in
    // what `change` did.
    change(frame);
    // The checksum covers every byte except its own four at the end.
    const std::uint32_t crc = StoreFrame::crc32(frame.constData(), std::size_t(frame.size() - 4));
    for (int i = 0; i < 4; ++i)
        frame[frame.size() - 4 + i] = char((crc >> (8 * i)) & 0xff);
    return frame;
}

// One frame that passes its checksum but whose content this code refuses, with a name for the
// test.
struct ForeignCase {
    const char *name;
    QByteArray frame;
};

class ForeignFrameTest : public RecordStoreTest, public ::testing::WithParamInterface<ForeignCase> {};

// A checksummed frame this version cannot read was written by a newer or
// foreign program: the file is kept exactly as it is, in every open mode.
TEST_P(ForeignFrameTest, FailsTheOpenAndNeverChangesTheFile)
{
    // The foreign frame sits between two good frames, so the refusal cannot be confused with a
    // damaged tail.
    const QByteArray bytes = StoreFrame::encodePut("a", "1") + GetParam().frame + StoreFrame::encodePut("c", "3");
    writeAll(storePath(), bytes);
    for (auto mode : {RecordStore::OpenMode::Normal, RecordStore::OpenMode::RepairDamage}) {
        // StoreFormatError, not StoreDamagedError: even RepairDamage must not cut or copy a frame
        // that checks out.
        EXPECT_THROW(RecordStore::open(folder(), "s", mode), StoreFormatError);
        EXPECT_EQ(readAll(storePath()), bytes);
    }
    // Only the store file remains. The refused opens left no damaged copy and removed their lock.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList({"s.qstore"})) << "no copy, no lock left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFrameTest,
    ::testing::Values(
        ForeignCase{"UnknownKeyKind", test::unreadableFrame("b", "2", 9)},
        ForeignCase{"UnknownValueTag",
                    rechecked(StoreFrame::encodePut("b", "2"), [](QByteArray &f) { f[7] = char(7); })},
        ForeignCase{"ValueLengthDisagrees",
                    rechecked(StoreFrame::encodePut("b", "22"), [](QByteArray &f) { f[8] = char(1); })},
        ForeignCase{"KeyNotUtf8", rechecked(StoreFrame::encodePut("b", "2"), [](QByteArray &f) { f[6] = char(0xff); })}),
    [](const auto &info) { return std::string(info.param.name); });

struct BitFlipCase {
    const char *name;
    // For example, -2 selects the second-to-last byte of the frame.
    int offsetInFrame; // negative: from the frame's end
    // XORed into the chosen byte, so exactly the bits set in the mask flip.
    char mask;
};

class DamageBeforeIntactFramesTest : public RecordStoreTest, public ::testing::WithParamInterface<BitFlipCase> {
protected:
    // 100 records of about 5.6 KB, as transcripts in a small library.
    QByteArray writeLibrary(QList<QByteArray> &frames)
    {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i) {
            // Keys key000 to key099 have the same length and the values have the same length too,
            // so every frame has the same size. That is why the tests can find a frame's offset by
            // multiplication.
            frames << StoreFrame::encodePut(QStringLiteral("key%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8(),
                                            QString(5580, QChar(u'a' + i % 26)).toUtf8());
            bytes += frames.last();
        }
        writeAll(storePath(), bytes);
        return bytes;
    }
};

TEST_P(DamageBeforeIntactFramesTest, IsRefusedThenRepairedKeepingEveryIntactRecordAndACopy)
{
    QList<QByteArray> frames;
    QByteArray bytes = writeLibrary(frames);
    // The offset of frame index 10, found as ten times the common frame size.
    const qint64 eleventh = 10 * frames[0].size();
    // A negative offset counts back from the end of that same frame.
    const int at = GetParam().offsetInFrame >= 0 ? GetParam().offsetInFrame : frames[10].size() + GetParam().offsetInFrame;
    bytes[eleventh + at] = char(bytes[eleventh + at] ^ GetParam().mask);
    writeAll(storePath(), bytes);

    EXPECT_THROW(open(), StoreDamagedError);
    EXPECT_EQ(readAll(storePath()), bytes) << "a plain open changes nothing";

    test::LogCapture log;
    {
        auto store = RecordStore::open(folder(), "s", RecordStore::OpenMode::RepairDamage);
        // Only the damaged frame is dropped. The 89 frames after it are still found and kept.
        EXPECT_EQ(store->count(), 99);
        EXPECT_FALSE(store->containsKey("key010"));
        // The last frame is still readable after the repair. 99 % 26 = 21, so its value is 5580
        // copies of 'v'.
        EXPECT_EQ(store->get("key099"), QString(5580, QChar(u'a' + 99 % 26)));
        store->put("new", "after the repair");
    }
    // The log must give the skipped size as one frame's size, and the offset as the start of that
    // frame.
    EXPECT_TRUE(log.anyStartsWith(QStringLiteral("🩹 Repaired s box: skipped %1 damaged byte(s): %1 byte(s) at offset %2")
                                      .arg(frames[10].size())
                                      .arg(eleventh)))
        << log.lines().join('\n').toStdString();

    const QStringList copies = QDir(folder()).entryList({"s.qstore.damaged-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(folder() + "/" + copies[0]), bytes) << "the damaged file is kept as it was";
    QByteArray expected;
    for (int i = 0; i < 100; ++i)
        if (i != 10)
            expected += frames[i];
    // The repair rewrites the file without the damaged frame, and a put after the repair lands
    // right after the kept frames.
    EXPECT_EQ(readAll(storePath()), expected + StoreFrame::encodePut("new", "after the repair"));
    // 99 kept records plus "new" make 100.
    EXPECT_EQ(open()->count(), 100) << "the repaired store opens cleanly";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageBeforeIntactFramesTest,
                         ::testing::Values(BitFlipCase{"BitInTheValue", 3000, 0x04},
                                           BitFlipCase{"BitInTheChecksum", -2, 0x10},
                                           BitFlipCase{"LengthTooSmall", 1, 0x10},
                                           BitFlipCase{"LengthBeyondTheFile", 3, 0x40},
                                           BitFlipCase{"KeyKind", 4, 0x02}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordStoreTest, ALeadingByteOrderMarkIsKeptInKeysAndValues)
{
    const QString bom = QString(QChar(0xFEFF));
    {
        auto store = open();
        // The key with a leading U+FEFF and the plain "a" must stay two distinct keys. The BOM
        // must not be stripped on write or on read.
        store->putAll({{bom + "a", bom + "value"}, {"a", "plain"}});
    }
    auto store = open();
    EXPECT_EQ(store->count(), 2);
    EXPECT_EQ(store->get(bom + "a"), bom + "value");
    EXPECT_EQ(store->get("a"), QString("plain"));
}

TEST_F(RecordStoreTest, ALockReleasedWhileBeingTakenIsTakenAgainOnTheFileAtThePath)
{
    // Held in an optional so that the callback below can release it at a chosen moment.
    auto holder = std::make_optional(StoreLock::acquire(folder(), "s"));
    // The holder lets go just after this open() reached the old lock file:
    // the lock that follows must be on the file now at the path.
    StoreLock second = StoreLock::acquire(folder(), "s", [&] { holder.reset(); });
    // A third acquire is refused, which shows that the second one really holds the lock after the
    // first was released.
    EXPECT_THROW(StoreLock::acquire(folder(), "s"), StoreInUseError) << "two holders of one store";
    EXPECT_TRUE(QFileInfo::exists(RecordStore::lockFilePath(folder(), "s")));
}

TEST_F(RecordStoreTest, CompactsAfterThe61stObsoleteFrameNotThe60th)
{
    auto store = open();
    for (int i = 0; i < 10; ++i)
        store->put(QStringLiteral("key%1").arg(i), QStringLiteral("v"));
    const qint64 liveSize = store->fileSize();
    for (int i = 1; i <= 60; ++i)
        store->put("key0", QStringLiteral("v%1").arg(i % 10));
    // Sixty obsolete frames are not enough to start a compaction.
    EXPECT_EQ(store->obsoleteFrames(), 60);
    EXPECT_EQ(store->fileSize(), liveSize + 60 * StoreFrame::encodePut("key0", "v1").size());
    EXPECT_FALSE(store->isCompacting());

    store->put("key0", "last");
    // The 61st obsolete frame starts the compaction as part of the put, before put returns.
    EXPECT_TRUE(store->isCompacting());
    store->waitForCompaction();
    EXPECT_EQ(store->obsoleteFrames(), 0);
    // key1 to key9 have frames of the same size as key1's, and key0 now has its "last" frame.
    const qint64 tenFrames = 9 * StoreFrame::encodePut("key1", "v").size() + StoreFrame::encodePut("key0", "last").size();
    EXPECT_EQ(store->fileSize(), tenFrames);
    EXPECT_EQ(QFileInfo(storePath()).size(), tenFrames);
    // A finished compaction takes the place of the store file and leaves no compaction file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(RecordStore::compactionFilePath(folder(), "s")));

    store->put("key5", "after"); // the reopened handle appends at the new end
    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->count(), 10);
    EXPECT_EQ(reopened->get("key0"), QString("last"));
    EXPECT_EQ(reopened->get("key5"), QString("after"));
}

// Writes go on while the live frames are copied in the background: the
// copy, the frames written meanwhile and the index agree afterwards and after
// a reopen, whichever of them the copy took over.
TEST_F(RecordStoreTest, WritesDuringABackgroundCompactionSurvive)
{
    auto store = open();
    QMap<QString, QString> expected;
    auto put = [&](const QString &key, const QString &value) {
        store->put(key, value);
        expected[key] = value;
    };
    // Each character of 'ж' is two UTF-8 bytes, so each value is about 120 KB.
    const QString large(60000, QChar(u'ж')); // 120 KB a record: the copy takes a while
    for (int i = 0; i < 300; ++i)
        put(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), large + QString::number(i));
    for (int i = 0; i < 61; ++i) // more than 60 obsolete frames and 15 % of 300 keys
        put(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("second %1").arg(i));
    ASSERT_TRUE(store->isCompacting());

    // These replace frames that the running copy may already have taken over, so the copied frames
    // become obsolete.
    for (int i = 0; i < 30; ++i) // replaced again: the copied frames become obsolete
        put(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("third %1").arg(i));
    store->removeAll({"k100", "k101", "k102"});
    for (const char *gone : {"k100", "k101", "k102"})
        expected.remove(gone);
    for (int i = 0; i < 20; ++i) // more than the copy leaves to the owner
        put(QStringLiteral("new%1").arg(i), large + QStringLiteral(" new"));
    EXPECT_EQ(store->get("k005"), QString("third 5")) << "the store reads while it compacts";
    EXPECT_EQ(store->get("k250"), large + "250");
    // 30 replacements and 3 removals during the copy. These are the only obsolete frames left once
    // the compaction ends.
    const qint64 obsoleteWhileCompacting = 30 + 3;

    store->waitForCompaction();
    EXPECT_FALSE(store->isCompacting());
    EXPECT_FALSE(QFileInfo::exists(RecordStore::compactionFilePath(folder(), "s")));
    EXPECT_EQ(store->obsoleteFrames(), obsoleteWhileCompacting);
    // The store's idea of its end matches the file on disk, so later appends do not leave gaps or
    // overwrite data.
    EXPECT_EQ(QFileInfo(storePath()).size(), store->fileSize());
    put("after", "appended at the new end");
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ASSERT_EQ(store->get(it.key()), it.value()) << it.key().toStdString();
    const qint64 obsolete = store->obsoleteFrames();

    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->count(), expected.size());
    // A reopen rebuilds the count from the file, and it must match the count kept while running.
    EXPECT_EQ(reopened->obsoleteFrames(), obsolete);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        ASSERT_EQ(reopened->get(it.key()), it.value()) << it.key().toStdString();
}

// Nothing but the owner's event loop is needed to put the compacted file in place.
TEST_F(RecordStoreTest, TheOwnersEventLoopPutsTheCompactedFileInPlace)
{
    // argv and its strings are declared before the application, so they outlive it as
    // QCoreApplication requires.
    char name[] = "record_store_test";
    char *argv[] = {name, nullptr};
    int argc = 1;
    QCoreApplication application(argc, argv);
    auto store = open();
    for (int i = 0; i < 10; ++i)
        store->put(QStringLiteral("key%1").arg(i), QStringLiteral("v"));
    // i runs from 0 to 60: 61 replacements of key0, one more than the threshold allows.
    for (int i = 0; i <= 60; ++i)
        store->put("key0", QStringLiteral("v%1").arg(i));
    ASSERT_TRUE(store->isCompacting());
    QDeadlineTimer deadline(60000);
    while (store->isCompacting() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(store->isCompacting());
    EXPECT_EQ(store->obsoleteFrames(), 0);
    EXPECT_EQ(QFileInfo(storePath()).size(), store->fileSize());
    EXPECT_EQ(store->get("key0"), QString("v60"));
}

// Closing gives up a compaction still under way: no copy is left beside the
// store (one left beside a deleted store file would become the store).
TEST_F(RecordStoreTest, ClosingDuringACompactionLeavesNoCopyAndEveryRecord)
{
    auto store = open();
    const QString large(60000, QChar(u'ж'));
    for (int i = 0; i < 300; ++i)
        store->put(QStringLiteral("k%1").arg(i), large);
    for (int i = 0; i <= 60; ++i)
        store->put(QStringLiteral("k%1").arg(i), QStringLiteral("second %1").arg(i));
    ASSERT_TRUE(store->isCompacting());
    // The handle is destroyed while the copy is still running.
    store.reset();
    EXPECT_FALSE(QFileInfo::exists(RecordStore::compactionFilePath(folder(), "s")));

    auto reopened = open();
    EXPECT_EQ(reopened->count(), 300);
    // k60 was the last of the 61 replacements and k61 was never replaced, so both values come from
    // the original file and not from an abandoned copy.
    EXPECT_EQ(reopened->get("k60"), QString("second 60"));
    EXPECT_EQ(reopened->get("k61"), large);
    reopened.reset();
    // Removes every file of the store. The folder must then be empty, with no lock or copy left.
    RecordStore::deleteFiles(folder(), "s");
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

// A compaction that cannot be done (here its file cannot be created) never
// turns the write that started it into a failure.
TEST_F(RecordStoreTest, ACompactionThatFailsLeavesTheWriteDoneAndTheStoreAsItWas)
{
    auto store = open();
    for (int i = 0; i < 10; ++i)
        store->put(QStringLiteral("key%1").arg(i), QStringLiteral("v"));
    // A directory with the compaction file's name makes creating that file fail.
    ASSERT_TRUE(QDir(folder()).mkdir(QFileInfo(RecordStore::compactionFilePath(folder(), "s")).fileName()));
    for (int i = 1; i <= 60; ++i)
        store->put("key0", QStringLiteral("v%1").arg(i));
    // The put that reaches 61 obsolete frames starts the compaction and must still succeed.
    EXPECT_NO_THROW(store->put("key0", "written")); // the 61st obsolete frame: compaction
    store->waitForCompaction();
    EXPECT_EQ(store->get("key0"), QString("written"));
    // 60 replacements plus this one make 61 obsolete frames, and the failed compaction leaves them
    // all.
    EXPECT_EQ(store->obsoleteFrames(), 61) << "not compacted";
    EXPECT_EQ(QFileInfo(storePath()).size(), store->fileSize());
    EXPECT_NO_THROW(store->put("key1", "after the failure"));
    // Run in the background, a failed compaction is silent; called directly with compact(), it
    // throws.
    EXPECT_THROW(store->compact(), Failure) << "asked for, a compaction says that it failed";

    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->count(), 10);
    EXPECT_EQ(reopened->get("key0"), QString("written"));
    EXPECT_EQ(reopened->get("key1"), QString("after the failure"));
}

TEST_F(RecordStoreTest, CompactionFileRules)
{
    const QByteArray frames = StoreFrame::encodePut("k", "from compaction");
    // Only the compaction file exists: it becomes the store file.
    writeAll(RecordStore::compactionFilePath(folder(), "lone"), frames);
    // An open with only the compaction file present takes that file as the store.
    EXPECT_EQ(open("lone")->get("k"), QString("from compaction"));
    EXPECT_FALSE(QFileInfo::exists(RecordStore::compactionFilePath(folder(), "lone")));

    // Both exist: the compaction was cut short and its file is dropped.
    writeAll(storePath("both"), StoreFrame::encodePut("k", "store"));
    writeAll(RecordStore::compactionFilePath(folder(), "both"), frames);
    // When both files exist, the store file wins and the compaction file is deleted.
    EXPECT_EQ(open("both")->get("k"), QString("store"));
    EXPECT_FALSE(QFileInfo::exists(RecordStore::compactionFilePath(folder(), "both")));
}

TEST_F(RecordStoreTest, SecondOpenOfAnOpenStoreIsRefusedAsInUse)
{
    auto first = open();
    first->put("a", "1");
    EXPECT_THROW(open(), StoreInUseError);
    EXPECT_EQ(first->get("a"), QString("1"));
    // The refused open must not remove the lock that the first handle still holds.
    EXPECT_TRUE(QFileInfo::exists(RecordStore::lockFilePath(folder(), "s")));
}

TEST_F(RecordStoreTest, FailedAppendIsCutBackAndLeavesTheIndexAsItWas)
{
    auto store = open();
    store->put("a", "1");
    const qint64 before = QFileInfo(storePath()).size();

    // Let the file grow by only 20 more bytes, so the next batch is torn mid-frame.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    // Twenty bytes cannot hold the frame of a 500-character value, so the batch fails partway
    // through.
    tight.rlim_cur = rlim_t(before + 20);
    setrlimit(RLIMIT_FSIZE, &tight);
    EXPECT_THROW(store->putAll({{"b", QString(500, 'x')}, {"a", "changed"}}), Failure);
    // The limit is restored before any check, so the writes that follow are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);

    // The partial frame is cut back off, so the file ends at the last complete frame again.
    EXPECT_EQ(QFileInfo(storePath()).size(), before);
    EXPECT_FALSE(store->containsKey("b"));
    EXPECT_EQ(store->get("a"), QString("1"));
    // The batch's replacement of "a" did not count as an obsolete frame, because nothing from the
    // batch remains.
    EXPECT_EQ(store->obsoleteFrames(), 0);

    store->put("c", "3");
    store.reset();
    auto reopened = open();
    // The reopen reads the file without trouble, which shows that nothing of the failed batch is
    // left in it.
    EXPECT_EQ(reopened->keys(), QStringList({"a", "c"}));
}

} // namespace
