#include "HostServices.h"

#include "DesktopFileManager.h"
#include "FreedesktopNotifier.h"
#include "PortalAppearance.h"
#include "WindowMessageDialogs.h"

#include "engine/ProcessFfmpegRunner.h"
#include "platform/DetachedProgramLauncher.h"
#include "platform/Platform.h"
#include "platform/QtAudioPlayer.h"
#include "platform/QtStandardFolders.h"

#include "platform/SignalWait.h"
#include "platform/SystemClock.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

namespace quenlith {

namespace {

class HostAudioOutput : public AudioOutput {
public:
    void configure() override {} // Qt Multimedia picks the default device on first use
};

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QMainWindow *window) : _window(window) {}

    QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions, QString kind) override
    {
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        auto *dialog = new QFileDialog(_window, QStringLiteral("Select File"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(kind, patterns.join(QLatin1Char(' '))));
        std::optional<QString> chosen = co_await run(dialog);
        co_return chosen;
    }

    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        auto *dialog = new QFileDialog(_window, QStringLiteral("Select Folder"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        std::optional<QString> chosen = co_await run(dialog);
        co_return chosen;
    }

private:
    // Opens the dialog window-modal and awaits its answer without a nested loop.
    // The answer is read as the dialog finishes: it deletes itself on closing,
    // before the awaiting coroutine resumes.
    static QCoro::Task<std::optional<QString>> run(QFileDialog *dialog)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        std::optional<QString> chosen;
        co_await waitForWake([dialog, &chosen](WakeRelay *relay) {
            QObject::connect(dialog, &QDialog::finished, relay, [dialog, relay, &chosen](int code) {
                const QStringList files = dialog->selectedFiles();
                if (code == QDialog::Accepted && !files.isEmpty())
                    chosen = files.constFirst();
                relay->fire();
            });
            QObject::connect(dialog, &QObject::destroyed, relay, &WakeRelay::fire);
        });
        co_return chosen;
    }

    QPointer<QMainWindow> _window;
};

class HostScreenInfo : public ScreenInfo {
public:
    QSize availableSize() override
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableSize() : QSize();
    }
};

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

class HostWindowManager : public WindowManager {
public:
    explicit HostWindowManager(QMainWindow *window) : _window(window) {}
    QCoro::Task<> waitUntilReadyToShow() override { co_return; } // the window exists once registered
    void show() override
    {
        if (_window)
            _window->show();
    }
    void focus() override
    {
        if (_window) {
            _window->raise();
            _window->activateWindow();
        }
    }
    bool isActive() const override { return _window && _window->isActiveWindow(); }

private:
    QPointer<QMainWindow> _window;
};

class SystemClipboard : public Clipboard {
public:
    void setText(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
    QString text() const override { return QGuiApplication::clipboard()->text(); }
};

} // namespace

void registerPlatformServices(QMainWindow *window)
{
    Platform::registerAudioOutput(std::make_shared<HostAudioOutput>());
    Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
    Platform::registerFileChooser(std::make_shared<DialogFileChooser>(window));
    Platform::registerAudioPlayerFactory(std::make_shared<QtAudioPlayerFactory>());
    Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
    Platform::registerScreenInfo(std::make_shared<HostScreenInfo>());
    Platform::registerUrlOpener(std::make_shared<DesktopUrlOpener>());
    Platform::registerWindowManager(std::make_shared<HostWindowManager>(window));
    Platform::registerAppearance(std::make_shared<PortalAppearance>());
    Platform::registerMessageDialogs(std::make_shared<WindowMessageDialogs>(window));
    Platform::registerClock(std::make_shared<SystemClock>());
    Platform::registerClipboard(std::make_shared<SystemClipboard>());
    Platform::registerFileManager(std::make_shared<DesktopFileManager>());
    Platform::registerDesktopNotifier(std::make_shared<FreedesktopNotifier>(window));
    Platform::registerProgramLauncher(std::make_shared<DetachedProgramLauncher>());
    Platform::audioOutput().configure();
}

} // namespace quenlith
