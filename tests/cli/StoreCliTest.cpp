#include "cli/ExitCodes.h"
#include "store/RecordStore.h"
#include "store/StoreFrame.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::test;

namespace {

class StoreCli : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return RecordStore::storeFilePath(dir.path(), "transcriptions"); }
};

TEST_F(StoreCli, PutDeleteAndDumpGoThroughTheStoreAsTheAppWritesIt)
{
    ASSERT_EQ(runCli({"store", "put", path(), "b", "два 🎙️"}).exitCode, 0);
    ASSERT_EQ(runCli({"store", "put", path(), "a", "x"}).exitCode, 0);
    ASSERT_EQ(runCli({"store", "put", path(), "c", "gone"}).exitCode, 0);
    ASSERT_EQ(runCli({"store", "delete", path(), "c"}).exitCode, 0);
    EXPECT_TRUE(test::readAll(path()).startsWith(StoreFrame::encodePut("b", "два 🎙️")));

    const CliResult dump = runCli({"store", "dump", path()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
    const QStringList lines = dump.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(first["key"].toString(), "a");
    EXPECT_EQ(first["value"].toString(), "x");
    EXPECT_EQ(second["key"].toString(), "b");
    EXPECT_EQ(second["value"].toString(), "два 🎙️");
    EXPECT_FALSE(QFileInfo::exists(RecordStore::lockFilePath(dir.path(), "transcriptions")));
}

TEST_F(StoreCli, VerifyAndDumpReportADamagedTailWithoutTouchingTheFile)
{
    const QByteArray good = StoreFrame::encodePut("a", "1") + StoreFrame::encodePut("b", "2");
    test::writeAll(path(), good);
    const CliResult clean = runCli({"store", "verify", path()});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_TRUE(clean.out.contains("frames read: 2"));
    EXPECT_TRUE(clean.out.contains("damaged tail: none"));

    test::writeAll(path(), good + "xyz");
    const CliResult damaged = runCli({"store", "verify", path()});
    EXPECT_EQ(damaged.exitCode, cli::exitcode::kStoreTornTail);
    EXPECT_TRUE(damaged.out.contains(QString("damaged tail: 3 byte(s) from offset %1").arg(good.size())));
    EXPECT_EQ(runCli({"store", "dump", path()}).out.count('\n'), 2);
    EXPECT_EQ(test::readAll(path()), good + "xyz");
}

TEST_F(StoreCli, VerifyFailsForAFileItCannotReadAMissingFileAndAFileThatIsNoStore)
{
    test::writeAll(path(), test::unreadableFrame());
    EXPECT_EQ(runCli({"store", "verify", path()}).exitCode, cli::exitcode::kUnavailable);
    for (const QString action : {"dump", "verify", "compact", "delete"}) {
        const QStringList key = action == "delete" ? QStringList{"k"} : QStringList{};
        EXPECT_EQ(runCli(QStringList{"store", action, dir.filePath("missing.qstore")} + key).exitCode,
                  cli::exitcode::kNoInput) << action.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.qstore"))); // never created by looking at it
    EXPECT_EQ(runCli({"store", "verify", dir.filePath("notes.txt")}).exitCode, cli::exitcode::kUsage);
}

TEST_F(StoreCli, CompactDropsObsoleteFrames)
{
    {
        auto store = RecordStore::open(dir.path(), "transcriptions");
        for (int i = 0; i < 20; ++i)
            store->put("k", QString::number(i));
    }
    const CliResult result = runCli({"store", "compact", path()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(test::readAll(path()), StoreFrame::encodePut("k", "19"));
}

TEST_F(StoreCli, RefusesAStoreThatTheAppHasOpen)
{
    auto app = RecordStore::open(dir.path(), "transcriptions");
    app->put("k", "v");
    const QByteArray before = test::readAll(path());
    for (const QStringList &arguments : {QStringList{"store", "put", path(), "k", "other"},
                                         QStringList{"store", "dump", path()}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.exitCode, cli::exitcode::kStoreInUse);
        EXPECT_TRUE(result.err.contains("is in use by another Quenlith process")) << result.err.toStdString();
    }
    EXPECT_EQ(test::readAll(path()), before);
    EXPECT_EQ(app->get("k"), QString("v"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
