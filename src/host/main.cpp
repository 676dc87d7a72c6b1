// quenlith: the desktop host. It runs the application loop, opens the main
// window and registers the platform services that the App library calls.
#include "HostServices.h"
#include "MainAppWindow.h"
#include "QuitOnSignals.h"
#include "app/SingleInstance.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlith"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quenlith"));
    QApplication::setQuitOnLastWindowClosed(true);
    quenlith::Theme::apply(); // fonts and colours before the first widget exists

    quenlith::SingleInstance instance;
    switch (instance.claim()) {
    case quenlith::SingleInstance::Claim::First:
        break;
    case quenlith::SingleInstance::Claim::AlreadyRunning:
        return 0; // the running window was asked to come forward
    case quenlith::SingleInstance::Claim::Failed:
        QTextStream(stderr) << "quenlith: " << instance.error() << '\n';
        return 1;
    }

    quenlith::QuitOnSignals quitOnSignals;
    quenlith::MainAppWindow window;
    quenlith::registerPlatformServices(&window);
    QObject::connect(&instance, &quenlith::SingleInstance::activationRequested, &window, [&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    return application.exec();
}
