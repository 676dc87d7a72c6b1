/*
 * Main window that hosts the application view and asks before quitting while work runs. closeEvent
 * asks the home page for its running work. If there is some, it ignores the close and shows a
 * confirmation through the message-dialog service. On Quit it sets _quitConfirmed and calls
 * close() again, so the second pass closes normally.
 */
#include "MainAppWindow.h"

#include "BuildSettings.h"
#include "app/AppView.h"
#include "platform/Platform.h"

#include "ui/page/HomePage.h"

#include <QCloseEvent>
#include <QCoro/QCoroTask>
#include <QMenuBar>
#include <QPointer>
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
    // Quit goes through close(), so it reaches closeEvent and its confirmation like a click on the
    // window's close button.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    _view = new AppView(this);
    setCentralWidget(_view);
}

void MainAppWindow::closeEvent(QCloseEvent *event)
{
    const page::HomePage *page = _view ? _view->findChild<page::HomePage *>() : nullptr;
    const std::optional<page::HomePage::RunningWork> work = page ? page->runningWork() : std::nullopt;
    if (_quitConfirmed || !work) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // A second close while the box is still open opens no second box.
    if (_asking)
        return;
    _asking = true;
    // The window and the work are passed as parameters, so the coroutine frame keeps its own
    // copies; the QPointer turns null if the window is destroyed while the box waits.
    [](QPointer<MainAppWindow> self, page::HomePage::RunningWork work) -> QCoro::Task<> {
        const bool quit = co_await Platform::messageDialogs().confirm(
            QStringLiteral("Quit Quenlith?"), work.what + QLatin1Char(' ') + work.cost, QStringLiteral("Cancel"),
            QStringLiteral("Quit"));
        if (!self)
            co_return;
        self->_asking = false;
        if (!quit)
            co_return;
        self->_quitConfirmed = true;
        self->close();
    }(this, *work);
}

void MainAppWindow::visitWebsite()
{
    const QUrl url(QString::fromUtf8(build::kWebsiteUrl), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        Platform::urlOpener().open(url);
}

} // namespace quenlith
