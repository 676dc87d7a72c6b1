#include "support/FakePlatform.h"
#include "support/TestSupport.h"
#include "services/records/Records.h"
#include "store/StoreRegistry.h"
#include "ui/screens/HowToTranscribeScreen.h"
#include "ui/screens/OnboardingScreen.h"
#include "ui/screens/PrivacyPolicyScreen.h"
#include "ui/screens/TermsOfUseScreen.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace quenlith;
using namespace quenlith::test;

class ScreensTest : public QObject {
    Q_OBJECT

private:
    static bool lit(OnboardingScreen &screen, int bar)
    {
        return screen.findChild<QFrame *>(QStringLiteral("progressBar%1").arg(bar))->property("lit").toBool();
    }

private slots:
    void introductionPagesMoveWithButtonsKeysAndSwipes()
    {
        QTemporaryDir dir;
        StoreRegistry stores(dir.path());
        stores.open("settings");
        Records records(stores);
        bool completed = false;
        OnboardingScreen screen(records.settings(), [&] { completed = true; });
        screen.resize(900, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *previous = screen.findChild<QPushButton *>("textButton");
        auto *next = screen.findChild<QPushButton *>("primaryButton");

        QCOMPARE(screen.currentPage(), 0);
        QVERIFY(!previous->isVisible());
        QVERIFY(lit(screen, 0) && !lit(screen, 1));

        // A swipe to the left shows page 2, lights its bar and offers "Previous".
        QTest::mousePress(&screen, Qt::LeftButton, {}, QPoint(600, 300));
        QTest::mouseRelease(&screen, Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(screen.currentPage(), 1);
        QVERIFY(lit(screen, 1));
        QVERIFY(previous->isVisible());
        QCOMPARE(previous->text(), QString("Previous"));
        QCOMPARE(next->text(), QString("Get Started"));
        // The arrow key only turns pages: on the last one it does not finish.
        QTest::keyClick(next, Qt::Key_Right);
        QCOMPARE(screen.currentPage(), 1);
        QVERIFY(!completed);

        QTest::keyClick(next, Qt::Key_Left);
        QCOMPARE(screen.currentPage(), 0);
        // From the keyboard alone: the focus is on the forward button, Return presses it.
        QCOMPARE(QApplication::focusWidget(), next);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(screen.currentPage(), 1);
        QTest::keyClick(next, Qt::Key_Left);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(screen.currentPage(), 1);
        QVERIFY(!completed);

        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_VERIFY(completed);
        QCOMPARE(stores.find("settings")->get("onboarding_complete"), QString("true"));
    }

    // Every move here comes before the slide of the one before it has ended.
    void quickPageChangesLeaveOnlyTheCurrentPageShown_data()
    {
        QTest::addColumn<QString>("moves"); // N next, P previous (buttons), R and L arrow keys
        QTest::addColumn<int>("page");
        QTest::newRow("next, previous") << "NP" << 0;
        QTest::newRow("next, previous, next") << "NPN" << 1;
        QTest::newRow("right, left") << "RL" << 0;
    }

    void quickPageChangesLeaveOnlyTheCurrentPageShown()
    {
        QFETCH(QString, moves);
        QFETCH(int, page);
        QTemporaryDir dir;
        StoreRegistry stores(dir.path());
        Records records(stores);
        OnboardingScreen screen(records.settings(), [] {});
        screen.resize(900, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QList<QWidget *> pages;
        for (QLabel *headline : screen.findChildren<QLabel *>("headline"))
            pages << headline->parentWidget();
        for (const QChar move : moves) {
            QMap<QWidget *, QPoint> shownAt;
            for (QWidget *shown : pages)
                if (shown->isVisible())
                    shownAt.insert(shown, shown->pos());
            if (move == 'N')
                QTest::mouseClick(screen.findChild<QPushButton *>("primaryButton"), Qt::LeftButton);
            else if (move == 'P')
                QTest::mouseClick(screen.findChild<QPushButton *>("textButton"), Qt::LeftButton);
            else
                QTest::keyClick(&screen, move == 'R' ? Qt::Key_Right : Qt::Key_Left);
            // The new slide starts where the pages are: none jumps away first.
            for (auto shown = shownAt.cbegin(); shown != shownAt.cend(); ++shown)
                QCOMPARE(shown.key()->pos(), shown.value());
        }
        QCOMPARE(screen.currentPage(), page);
        QTRY_VERIFY(screen.findChildren<QAbstractAnimation *>().isEmpty()); // the slides have ended
        QCOMPARE(QList<bool>({pages[0]->isVisible(), pages[1]->isVisible()}), QList<bool>({page == 0, page == 1}));
        QCOMPARE(pages[page]->pos(), QPoint(0, 0));
    }

    void informationScreensHaveTheirTitlesAndABackButton_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading");
        QTest::newRow("how-to") << "how" << "How to Transcribe" << "How to Transcribe with Quenlith";
        QTest::newRow("privacy") << "privacy" << "Privacy Policy" << "PRIVACY POLICY";
        QTest::newRow("terms") << "terms" << "Terms & Conditions" << "TERMS & CONDITIONS";
    }

    void informationScreensHaveTheirTitlesAndABackButton()
    {
        QFETCH(QString, which);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        std::unique_ptr<InfoScreenFrame> screen;
        if (which == "how")
            screen = std::make_unique<HowToTranscribeScreen>();
        else if (which == "privacy")
            screen = std::make_unique<PrivacyPolicyScreen>();
        else
            screen = std::make_unique<TermsOfUseScreen>();
        screen->show();
        QCOMPARE(screen->findChild<QLabel *>("screenTitle")->text(), title);
        QCOMPARE(screen->findChild<QLabel *>("screenHeading")->text(), heading);
        auto *back = screen->findChild<QToolButton *>("backButton");
        QCOMPARE(back->toolTip(), QString("Back"));
        QSignalSpy backSpy(screen.get(), &InfoScreenFrame::backRequested);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backSpy.count(), 1);
    }

    void aMailLinkThatCannotBeOpenedSaysSo()
    {
        FakePlatform platform;
        platform.urlOpener->answer = false;
        QWidget window;
        window.resize(900, 700);
        auto *screen = new PrivacyPolicyScreen(&window);
        screen->resize(900, 700);
        window.show();
        QLabel *contact = nullptr;
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (label->text().contains("mailto:"))
                contact = label;
        QVERIFY(contact);
        const QString link = contact->text().section("href=\"", 1).section('"', 0, 0);
        emit contact->linkActivated(link);
        QCOMPARE(platform.urlOpener->opened.size(), 1);
        QCOMPARE(platform.urlOpener->opened.first().scheme(), QString("mailto"));
        auto *message = window.findChild<QLabel *>("floatingMessage");
        QVERIFY(message);
        QCOMPARE(message->text(), QString("Could not open email client"));
    }
};

QTEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
