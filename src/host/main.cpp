// quenlith: the desktop host. It runs the application loop, opens the main
// window and registers the platform services that the App library calls.
#include "HostServices.h"
#include "MainAppWindow.h"
#include "QuitOnSignals.h"
#include "app/SingleInstance.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlith"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quenlith"));
    QApplication::setQuitOnLastWindowClosed(true);

    quenlith::SingleInstance instance;
    if (!instance.claim())
        return 0; // the running window was asked to come forward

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
