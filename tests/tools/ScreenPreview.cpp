// screen-preview: shows one screen in a real window and saves a picture of it.
// Used under Xvfb to look at screens that the running app does not reach yet.
//   screen-preview onboarding|onboarding-2|how|privacy|terms|settings OUT.png [dark]
#include "services/records/AppSettings.h"
#include "services/records/Records.h"
#include "ui/Theme.h"
#include "ui/screens/HowToTranscribeScreen.h"
#include "ui/screens/OnboardingScreen.h"
#include "ui/screens/PrivacyPolicyScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/TermsOfUseScreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace quenlith;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && argc != 4)
        return 64;
    const QString which = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir dir;
    Records records(dir.path());

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quenlith"));
    Theme::apply();
    Theme::setDark(argc == 4 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("dark"));
    window.setAutoFillBackground(true);
    window.resize(1100, 760);
    QWidget *screen = nullptr;
    if (which.startsWith(QStringLiteral("onboarding")))
        screen = new OnboardingScreen(records.settings(), [] {}, &window);
    else if (which == QStringLiteral("how"))
        screen = new HowToTranscribeScreen(&window);
    else if (which == QStringLiteral("settings"))
        screen = new SettingsScreen({[]() -> QCoro::Task<> { co_return; },
                                     [](TranscriptionSwitch which) { return which != TranscriptionSwitch::FasterDecoding; },
                                     {}},
                                    &window);
    else if (which == QStringLiteral("privacy"))
        screen = new PrivacyPolicyScreen(&window);
    else
        screen = new TermsOfUseScreen(&window);
    screen->resize(window.size());
    window.show();
    if (which == QStringLiteral("onboarding-2")) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(screen, &right);
    }
    QTimer::singleShot(1200, &window, [&] {
        window.grab().save(out);
        application.quit();
    });
    return application.exec();
}
