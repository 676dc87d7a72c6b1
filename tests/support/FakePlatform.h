#pragma once

#include "core/Failure.h"
#include "platform/Platform.h"
#include "platform/QtAudioPlayer.h"
#include "platform/QtStandardFolders.h"

#include <QList>
#include <QQueue>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenlith::test {

class FakeWindowManager : public WindowManager {
public:
    QCoro::Task<> waitUntilReadyToShow() override { co_return; }
    void show() override { ++shown; }
    void focus() override { focused += shown > 0 ? 1 : 0; }
    bool isActive() const override { return active; }
    int shown = 0;
    int focused = 0;
    bool active = true;
};

class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
    bool answer = true;
    QList<QUrl> opened;
};

// Answers the file and folder choosers with what the test queued (none:
// cancelled); records how often each was opened.
class FakeFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions, QString) override
    {
        lastExtensions = extensions;
        ++fileRequests;
        co_return files.isEmpty() ? std::nullopt : files.dequeue();
    }
    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        ++folderRequests;
        co_return folders.isEmpty() ? std::nullopt : folders.dequeue();
    }
    QQueue<std::optional<QString>> files;
    QQueue<std::optional<QString>> folders;
    QStringList lastExtensions;
    int fileRequests = 0;
    int folderRequests = 0;
};

// Records every dialog; a question is answered with the next queued index.
class FakeMessageDialogs : public MessageDialogs {
public:
    struct Shown {
        QString title;
        QString text;
        QStringList buttons;
        int defaultButton = 0;
    };
    QCoro::Task<> message(QString title, QString text) override
    {
        shown.append({title, text, {}});
        co_return;
    }
    QCoro::Task<std::optional<int>> question(QString title, QString text, QStringList buttons,
                                             int defaultButton = 0) override
    {
        shown.append({title, text, buttons, defaultButton});
        co_return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }
    // Answered like a question whose buttons are the cancel and the action.
    QCoro::Task<bool> confirm(QString title, QString text, QString cancelText, QString actionText) override
    {
        shown.append({title, text, {cancelText, actionText}, 0});
        co_return !answers.isEmpty() && answers.dequeue() == 1;
    }
    QList<Shown> shown;
    QQueue<std::optional<int>> answers;
};

class FakeClock : public Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
};

class FakeClipboard : public Clipboard {
public:
    void setText(const QString &value) override { content = value; }
    QString text() const override { return content; }
    QString content;
};

class FakeFileManager : public FileManager {
public:
    QCoro::Task<> revealFile(QString path) override
    {
        revealed << path;
        co_return;
    }
    QCoro::Task<> openFolder(QString path) override
    {
        opened << path;
        co_return;
    }
    QStringList revealed;
    QStringList opened;
};

class FakeDesktopNotifier : public DesktopNotifier {
public:
    void notify(const QString &title, const QString &body) override { shown.append({title, body}); }
    QList<std::pair<QString, QString>> shown;
};

// Records every program started; fails with `failure` when set, and runs
// `onStart` (a test's stand-in for the program coming up) otherwise.
class FakeProgramLauncher : public ProgramLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments) override
    {
        started.append(QStringList{program} + arguments);
        if (failure)
            throw Failure(*failure);
        if (onStart)
            onStart();
    }
    QList<QStringList> started;
    std::optional<QString> failure;
    std::function<void()> onStart;
};

class FakeAppearance : public Appearance {
public:
    bool isDark() const override { return dark; }
    void setDark(bool value)
    {
        dark = value;
        emit changed();
    }
    bool dark = false;
};

// Registers the real standard folders (under the test's HOME) and audio player, and fakes for
// the rest of the platform.
struct FakePlatform {
    FakePlatform()
    {
        Platform::reset();
        Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
        Platform::registerWindowManager(windowManager);
        Platform::registerUrlOpener(urlOpener);
        Platform::registerFileChooser(fileChooser);
        Platform::registerMessageDialogs(dialogs);
        Platform::registerClock(clock);
        Platform::registerClipboard(clipboard);
        Platform::registerFileManager(fileManager);
        Platform::registerAppearance(appearance);
        Platform::registerDesktopNotifier(notifier);
        Platform::registerProgramLauncher(launcher);
        Platform::registerIncomingFiles(incoming);
        Platform::registerAudioPlayerFactory(std::make_shared<QtAudioPlayerFactory>());
    }
    ~FakePlatform() { Platform::reset(); }
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeFileChooser> fileChooser = std::make_shared<FakeFileChooser>();
    std::shared_ptr<FakeMessageDialogs> dialogs = std::make_shared<FakeMessageDialogs>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    std::shared_ptr<FakeDesktopNotifier> notifier = std::make_shared<FakeDesktopNotifier>();
    std::shared_ptr<FakeProgramLauncher> launcher = std::make_shared<FakeProgramLauncher>();
    std::shared_ptr<IncomingFiles> incoming = std::make_shared<IncomingFiles>();
};

} // namespace quenlith::test
