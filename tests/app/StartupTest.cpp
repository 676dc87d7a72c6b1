#include "app/AppView.h"
#include "store/RecordStore.h"
#include "store/StoreFrame.h"
#include "store/StoreRegistry.h"
#include "support/FakePlatform.h"
#include "support/TestSupport.h"
#include "ui/AppInitializer.h"
#include "ui/HomePage.h"
#include "ui/QuenlithApp.h"
#include "ui/screens/OnboardingScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

using namespace quenlith;
using namespace quenlith::test;

class StartupTest : public QObject {
    Q_OBJECT

private:
    // Starts the application view and waits until the gate has decided.
    std::unique_ptr<AppView> start()
    {
        auto view = std::make_unique<AppView>();
        view->resize(1000, 700);
        view->show();
        [&] { QTRY_VERIFY(view->root() && view->root()->gate()->isInitialized()); }();
        return view;
    }

    static QWidget *shownPage(AppView &view) { return view.root()->gate()->currentWidget(); }

    static void seedStore(const QString &folder, const QString &name, const QString &key, const QString &value)
    {
        RecordStore::open(folder, name)->put(key, value);
    }

private slots:
    void firstStartCreatesEveryStoreShowsTheWindowAndTheIntroduction()
    {
        TemporaryHome home;
        FakePlatform platform;
        LogCapture log;
        auto view = start();
        QCOMPARE(platform.windowManager->shown, 1);
        QCOMPARE(platform.windowManager->focused, 1);
        for (const char *name : {"transcriptions", "summaries", "translations", "file_metadata", "settings"})
            QVERIFY2(QFileInfo::exists(RecordStore::storeFilePath(home.documents(), name)), name);
        QVERIFY(log.contains("✅ Transcriptions box opened successfully"));
        QVERIFY(log.contains("✅ File metadata box opened successfully"));
        QVERIFY(log.contains("✅ Settings box opened successfully"));
        QVERIFY(!log.anyStartsWith("🧹"));
        QVERIFY(qobject_cast<OnboardingScreen *>(shownPage(*view)));
    }

    void staleLockFilesAreRemovedAndLogged()
    {
        TemporaryHome home;
        FakePlatform platform;
        const QString docs = home.documents();
        writeAll(docs + "/transcriptions.lock", "");
        writeAll(docs + "/file_metadata.lock", "");
        writeAll(docs + "/notes.lock", "");
        QDir(docs).mkdir("summaries.lock");
        LogCapture log;
        auto view = start();
        QVERIFY(log.contains("🧹 Found 2 stale lock file(s), cleaning up..."));
        QVERIFY(log.contains("   ✅ Deleted: " + docs + "/transcriptions.lock"));
        QVERIFY(log.contains("   ✅ Deleted: " + docs + "/file_metadata.lock"));
        QVERIFY(QFileInfo::exists(docs + "/notes.lock"));
        QVERIFY(QFileInfo(docs + "/summaries.lock").isDir());
    }

    void corruptedSummariesStoreIsReplacedWhileOthersKeepTheirRecords()
    {
        TemporaryHome home;
        FakePlatform platform;
        const QString docs = home.documents();
        seedStore(docs, "transcriptions", "k1", "transcript");
        seedStore(docs, "translations", "k1_translation_de", "Übersetzung");
        writeAll(RecordStore::storeFilePath(docs, "summaries"), unreadableFrame("k1_summary", "summary"));

        LogCapture log;
        auto view = start();
        QVERIFY(log.anyStartsWith("❌ Error opening summaries box: "));
        QVERIFY(log.contains("✅ Summaries box recovered and opened"));
        StoreRegistry &stores = *view->stores();
        QVERIFY(stores.find("summaries")->isEmpty());
        QCOMPARE(stores.find("transcriptions")->get("k1"), QString("transcript"));
        QCOMPARE(stores.find("translations")->get("k1_translation_de"), QString("Übersetzung"));
    }

    void aStoreHeldByAnotherProcessIsNeitherDeletedNorRecreated()
    {
        TemporaryHome home;
        FakePlatform platform;
        auto holder = RecordStore::open(home.documents(), "summaries");
        holder->put("k_summary", "keep me");
        LogCapture log;
        auto view = start();
        QVERIFY(log.contains("❌ Error opening summaries box: Store \"summaries\" is in use by another Quenlith process"));
        QVERIFY(!log.anyStartsWith("🗑️"));
        QVERIFY(!view->stores()->isOpen("summaries"));
        QCOMPARE(holder->get("k_summary"), QString("keep me"));
    }

    void leftoverTemporaryAudioGoesOnlyWhileTheStoresAreOurs_data()
    {
        QTest::addColumn<bool>("heldElsewhere");
        QTest::newRow("stores opened here") << false;
        QTest::newRow("transcriptions held by another process") << true;
    }

    // A killed run leaves its audio in the temporary folder on disk; the next
    // start removes it unless another process of ours may still be using it.
    void leftoverTemporaryAudioGoesOnlyWhileTheStoresAreOurs()
    {
        QFETCH(bool, heldElsewhere);
        TemporaryHome home;
        FakePlatform platform;
        const QString temporary = home.path() + "/.cache/quenlith/tmp";
        QDir().mkpath(temporary);
        QStringList files{"segment_0.wav", "segment_12.wav", "segment_3.wav.wav", "whisper_audio.wav"};
        for (const QString &name : files)
            writeAll(temporary + "/" + name, "RIFF");
        writeAll(temporary + "/lesson_playback.mp3", "ID3");
        std::unique_ptr<RecordStore> holder;
        if (heldElsewhere)
            holder = RecordStore::open(home.documents(), "transcriptions");
        auto view = start();

        const QStringList expected = heldElsewhere ? QStringList{"lesson_playback.mp3"} + files
                                                   : QStringList{"lesson_playback.mp3"};
        QCOMPARE(QDir(temporary).entryList(QDir::Files), expected);
        QCOMPARE(Platform::standardFolders().temporaryFolder(), temporary);
        // Read, write and enter for the owner; nothing for group and others.
        QCOMPARE(int(QFile::permissions(temporary) & 0x7077), 0x7000);
    }

    void gateShowsTheIntroductionUnlessTheFlagIsExactlyTrue_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("mainPage");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("true ") << "true " << false;
        QTest::newRow("true") << "true" << true;
    }

    void gateShowsTheIntroductionUnlessTheFlagIsExactlyTrue()
    {
        QFETCH(QString, flag);
        QFETCH(bool, mainPage);
        TemporaryHome home;
        FakePlatform platform;
        if (!flag.isNull())
            seedStore(home.documents(), "settings", "onboarding_complete", flag);
        auto view = start();
        QCOMPARE(qobject_cast<HomePage *>(shownPage(*view)) != nullptr, mainPage);
        QCOMPARE(qobject_cast<OnboardingScreen *>(shownPage(*view)) != nullptr, !mainPage);
    }

    void finishingTheIntroductionStoresTheFlagAndTheNextStartGoesToTheMainPage()
    {
        TemporaryHome home;
        FakePlatform platform;
        {
            auto view = start();
            auto *onboarding = qobject_cast<OnboardingScreen *>(shownPage(*view));
            QVERIFY(onboarding);
            auto *next = onboarding->findChild<QPushButton *>("primaryButton");
            QTest::mouseClick(next, Qt::LeftButton);
            QCOMPARE(onboarding->currentPage(), 1);
            QTest::mouseClick(next, Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<HomePage *>(shownPage(*view)));
            QCOMPARE(view->stores()->find("settings")->get("onboarding_complete"), QString("true"));
        }
        // The stores were closed with the view: no lock file is left behind.
        QVERIFY(!QFileInfo::exists(home.documents() + "/settings.lock"));
        auto again = start();
        QVERIFY(qobject_cast<HomePage *>(shownPage(*again)));
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
