#pragma once

#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"

#include <QUrl>
#include <QList>

namespace quenlith::test {

class FakeWindowManager : public WindowManager {
public:
    QCoro::Task<> waitUntilReadyToShow() override { co_return; }
    void show() override { ++shown; }
    void focus() override { focused += shown > 0 ? 1 : 0; }
    int shown = 0;
    int focused = 0;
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

// Registers the real standard folders (under the test's HOME) and fakes for
// the window and the URL opener.
struct FakePlatform {
    FakePlatform()
    {
        Platform::reset();
        Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
        Platform::registerWindowManager(windowManager);
        Platform::registerUrlOpener(urlOpener);
    }
    ~FakePlatform() { Platform::reset(); }
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
};

} // namespace quenlith::test
