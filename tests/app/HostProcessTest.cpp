// The desktop host as a real process: how it starts when its files are not
// as they should be.
#include "store/RecordStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace quenlith;
using namespace quenlith::test;

namespace {

QString hostProgram()
{
    return qEnvironmentVariable("QUENLITH_BIN", QCoreApplication::applicationDirPath()) + "/quenlith";
}

QProcessEnvironment hostEnvironment(const QString &home, const QString &runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"})
        environment.remove(name);
    return environment;
}

QString makeRuntimeFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(HostProcess, AStoreThatCannotBeOpenedIsLeftAsItIs)
{
    QTemporaryDir home;
    const QString documents = home.path() + "/Documents";
    RecordStore::open(documents, "transcriptions")->put("k", "a transcript corrected by hand");
    const QString store = RecordStore::storeFilePath(documents, "transcriptions");
    const QByteArray before = readAll(store);
    QDir(documents).mkdir("transcriptions.lock"); // the lock file cannot be created

    QProcess host;
    host.setProcessEnvironment(hostEnvironment(home.path(), makeRuntimeFolder(home.path() + "/run")));
    host.start(hostProgram(), {});
    ASSERT_TRUE(host.waitForStarted());
    QByteArray log;
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!log.contains("Settings box opened") && !deadline.hasExpired() && host.state() == QProcess::Running) {
        host.waitForReadyRead(500);
        log += host.readAllStandardError();
    }
    host.terminate();
    host.waitForFinished(10000);
    log += host.readAllStandardError();

    EXPECT_TRUE(log.contains("❌ Error opening transcriptions box: Cannot create lock file for transcriptions"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Transcriptions box recovered")) << log.toStdString();
    EXPECT_TRUE(log.contains("✅ Summaries box opened successfully"));
    EXPECT_EQ(readAll(store), before);
}

TEST(HostProcess, ASingleInstanceLockThatCannotBeMadeEndsWithItsReason)
{
    QTemporaryDir home;
    // A runtime folder whose path leaves no room for the lock file's name.
    QString runtime = home.path();
    while (runtime.size() < 4080)
        runtime += "/" + QString(std::min<qsizetype>(200, 4080 - runtime.size() - 1), 'r');
    makeRuntimeFolder(runtime);
    ASSERT_TRUE(QFileInfo(runtime).isDir());

    QProcess host;
    host.setProcessEnvironment(hostEnvironment(home.path(), runtime));
    host.start(hostProgram(), {});
    ASSERT_TRUE(host.waitForFinished(30000)) << "the host must not run on without its lock";
    EXPECT_NE(host.exitCode(), 0);
    const QString error = QString::fromUtf8(host.readAllStandardError());
    EXPECT_TRUE(error.contains("Cannot create the lock file")) << error.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
