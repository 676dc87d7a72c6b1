#pragma once
// The main page on the offscreen platform with real stores in a temporary
// home, as the page benchmarks measure it.
#include "support/PageFixture.h"
#include "ui/HomePage.h"
#include "ui/home/AddMediaBar.h"
#include "ui/home/HomePageState.h"
#include "ui/home/LibraryPane.h"
#include "ui/home/WorkspaceView.h"

#include <QPushButton>
#include <QTest>

namespace quenlith::test {

struct BenchPage {
    TemporaryHome home;
    FakePlatform platform;
    StoreRegistry stores{home.documents()};
    std::unique_ptr<HomePage> page;

    BenchPage()
    {
        Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
        placeModel(home.path());
        for (const QString &name : StoreNames::all())
            stores.open(name);
    }

    QString root() const { return home.path() + "/Course"; }

    // Shows the page and waits for its workspace.
    void show()
    {
        page = std::make_unique<HomePage>(stores, fakeHomeServices(std::make_shared<FakeEngineFactory>())(stores));
        page->resize(1280, 800);
        page->show();
        if (!QTest::qWaitFor([&] { return page->workspace() != nullptr; }, 10000))
            qFatal("The workspace did not appear");
    }
    home::LibraryPane &pane() const { return *qobject_cast<home::LibraryPane *>(page->workspace()->libraryPane()); }

    // Adds `folder` through Add Folder and waits until `expected` files are listed.
    void addFolder(const QString &folder, qsizetype expected)
    {
        platform.fileChooser->folders.enqueue(folder);
        QTest::mouseClick(pane().addBar()->addFolderButton(), Qt::LeftButton);
        // A measurement of a list that never filled would be meaningless.
        if (!QTest::qWaitFor(
                [&] { return !page->state()._isScanning && page->state().transcriptionService().queue().size() == expected; },
                120000))
            qFatal("The folder was not listed");
    }
};

} // namespace quenlith::test
