#include "store/StaleLocks.h"
#include "store/StoreAccessors.h"
#include "store/StoreErrors.h"
#include "store/StoreFrame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace quenlith;
using quenlith::test::LogCapture;

namespace {

template <typename T>
T runSync(QCoro::Task<T> task)
{
    // The accessors never suspend: the task is complete when it returns.
    T result{};
    bool done = false;
    std::exception_ptr error;
    [&]() -> QCoro::Task<> {
        try {
            result = co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    }();
    EXPECT_TRUE(done);
    if (error)
        std::rethrow_exception(error);
    return result;
}

TEST(StoreAccessors, SyncAccessorFailsForAClosedStoreWithoutCreatingIt)
{
    QTemporaryDir dir;
    StoreRegistry stores(dir.path());
    LogCapture log;
    try {
        _getStoreSync(stores, "summaries");
        FAIL() << "expected a failure";
    } catch (const Failure &error) {
        EXPECT_EQ(error.message(), "Box \"summaries\" is not open. This should not happen if initialization "
                                   "succeeded. Please restart the app.");
    }
    EXPECT_TRUE(log.contains("⚠️ WARNING: summaries box is not open! Attempting recovery..."));
    EXPECT_TRUE(log.anyStartsWith("❌ Error accessing summaries box synchronously: Box \"summaries\""));
    EXPECT_FALSE(QFileInfo::exists(RecordStore::storeFilePath(dir.path(), "summaries")));
}

TEST(StoreAccessors, AsyncAccessorRecreatesADamagedStore)
{
    QTemporaryDir dir;
    test::writeAll(RecordStore::storeFilePath(dir.path(), "summaries"), test::unreadableFrame());
    StoreRegistry stores(dir.path());
    LogCapture log;
    RecordStore *store = runSync(_getStore(stores, "summaries"));
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->isEmpty());
    EXPECT_TRUE(log.anyStartsWith("⚠️ Error accessing summaries box: "));
    EXPECT_TRUE(log.contains("🗑️ Deleted corrupted summaries box, recreating..."));
    EXPECT_EQ(runSync(_getStore(stores, "summaries")), store); // open stores are returned as they are
}

TEST(StoreAccessors, AsyncAccessorNeverDeletesAStoreHeldElsewhere)
{
    QTemporaryDir dir;
    auto holder = RecordStore::open(dir.path(), "transcriptions");
    holder->put("k", "precious");
    StoreRegistry stores(dir.path());
    LogCapture log;
    EXPECT_THROW(runSync(_getStore(stores, "transcriptions")), StoreInUseError);
    EXPECT_FALSE(log.anyStartsWith("🗑️"));
    EXPECT_EQ(holder->get("k"), QString("precious"));
    holder.reset();
    EXPECT_EQ(RecordStore::open(dir.path(), "transcriptions")->get("k"), QString("precious"));
}

TEST(StaleLocks, RemovesOnlyUnheldStoreLockFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A real second process holds the summaries store open.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        auto held = RecordStore::open(folder, "summaries");
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    test::writeAll(folder + "/transcriptions.lock", "");
    test::writeAll(folder + "/settings.lock", "");
    test::writeAll(folder + "/notes.lock", "");
    QDir(folder).mkdir("translations.lock");

    LogCapture log;
    removeStaleLockFiles(folder, {"transcriptions", "summaries", "translations", "file_metadata", "settings"});

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    EXPECT_TRUE(log.contains("🧹 Found 2 stale lock file(s), cleaning up..."));
    EXPECT_TRUE(log.contains("   ✅ Deleted: " + folder + "/transcriptions.lock"));
    EXPECT_TRUE(log.contains("   ✅ Deleted: " + folder + "/settings.lock"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/transcriptions.lock"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/summaries.lock")) << "a held lock must survive";
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.lock"));
    EXPECT_TRUE(QFileInfo(folder + "/translations.lock").isDir());
}

TEST(StaleLocks, SaysNothingWithoutLockFiles)
{
    QTemporaryDir dir;
    LogCapture log;
    removeStaleLockFiles(dir.path(), {"transcriptions"});
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
