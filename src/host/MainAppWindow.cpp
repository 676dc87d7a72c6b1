#include "MainAppWindow.h"

#include "BuildSettings.h"
#include "app/AppView.h"
#include "platform/Platform.h"

#include <QMenuBar>
#include <QUrl>

namespace quenlith {

MainAppWindow::MainAppWindow(QWidget *parent) : QMainWindow(parent)
{
    resize(1200, 780);
    setMinimumSize(900, 600);
    setWindowTitle(QStringLiteral("Quenlith"));

    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("&Quenlith"));
    QAction *website = appMenu->addAction(QStringLiteral("Visit Website"));
    connect(website, &QAction::triggered, this, &MainAppWindow::visitWebsite);
    appMenu->addSeparator();
    QAction *quit = appMenu->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    _view = new AppView(this);
    setCentralWidget(_view);
}

void MainAppWindow::visitWebsite()
{
    const QUrl url(QString::fromUtf8(build::kWebsiteUrl), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        Platform::urlOpener().open(url);
}

} // namespace quenlith
