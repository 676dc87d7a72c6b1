// quenlith: the desktop host. It runs the application loop, opens the main
// window and registers the platform services that the App library calls.
//
//     quenlith [FILE|FOLDER]...
//
// Files and folders given (a file manager's "Open With" runs this) are added
// to the library; when a window is already running they go to it instead.
#include "BuildSettings.h"
#include "HostServices.h"
#include "MainAppWindow.h"
#include "QuitOnSignals.h"
#include "app/SingleInstance.h"
#include "platform/IncomingFiles.h"
#include "platform/Platform.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>
#include <QUrl>

namespace {

// The paths among the arguments, absolute (the running window does not share
// this process's working folder); file:// addresses are read as paths.
QStringList pathsFrom(QStringList arguments)
{
    arguments.removeFirst(); // the program
    QStringList paths;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && !QFileInfo::exists(argument))
            continue; // an option of the desktop's, not a file (Qt took its own)
        const QString path = argument.startsWith(QStringLiteral("file://")) ? QUrl(argument).toLocalFile() : argument;
        if (!path.isEmpty())
            paths << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(quenlith::build::kAppId)));
    return icon;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenlith"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quenlith"));
    // Wayland finds the window's icon and entry through this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(quenlith::build::kAppId));
    QApplication::setWindowIcon(appIcon());
    QApplication::setQuitOnLastWindowClosed(true);
    quenlith::Theme::apply(); // fonts and colours before the first widget exists

    const QStringList files = pathsFrom(QApplication::arguments());
    quenlith::SingleInstance instance;
    switch (instance.claim(files)) {
    case quenlith::SingleInstance::Claim::First:
        break;
    case quenlith::SingleInstance::Claim::AlreadyRunning:
        return 0; // the running window was given the files and asked to come forward
    case quenlith::SingleInstance::Claim::Failed:
        QTextStream(stderr) << "quenlith: " << instance.error() << '\n';
        return 1;
    }

    quenlith::QuitOnSignals quitOnSignals;
    quenlith::MainAppWindow window;
    quenlith::registerPlatformServices(&window);
    auto incoming = std::make_shared<quenlith::IncomingFiles>();
    quenlith::Platform::registerIncomingFiles(incoming);
    incoming->add(files);
    QObject::connect(&instance, &quenlith::SingleInstance::filesHanded, incoming.get(), &quenlith::IncomingFiles::add);
    QObject::connect(&instance, &quenlith::SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });
    return application.exec();
}
