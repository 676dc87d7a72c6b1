#include "WorkspaceView.h"

#include "HomeStatusBar.h"
#include "LibraryPane.h"
#include "PaneFaults.h"
#include "PlainLibraryPane.h"
#include "PlainReviewPane.h"
#include "ReviewPane.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quenlith::home {

namespace {

// A one-pixel line fading in and out along its length.
class PaneDivider : public QWidget {
public:
    explicit PaneDivider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient line(0, 0, 0, height());
        line.setColorAt(0, Qt::transparent);
        line.setColorAt(0.5, Theme::palette().divider);
        line.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), line);
    }
};

} // namespace

WorkspaceView::WorkspaceView(HomePageState &state, MediaAdder &adder, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("workspace"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    try {
        if (paneFaults().libraryPane)
            throw Failure(QStringLiteral("the library panel could not be drawn"));
        auto *pane = new LibraryPane(state, adder, this);
        connect(pane, &LibraryPane::settingsRequested, this, &WorkspaceView::settingsRequested);
        _library = pane;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ UI Error: %1").arg(describe(error)));
        _library = new PlainLibraryPane(state, adder, this);
    }
    try {
        if (paneFaults().reviewPane)
            throw Failure(QStringLiteral("the review panel could not be drawn"));
        _review = new ReviewPane(state, this);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ UI Error: %1").arg(describe(error)));
        _review = new PlainReviewPane(state, this);
    }
    row->addWidget(_library, 2);
    row->addWidget(new PaneDivider(this));
    row->addWidget(_review, 3);
    column->addLayout(row, 1);
    _statusBar = new HomeStatusBar(state, this);
    column->addWidget(_statusBar);
}

void WorkspaceView::paintEvent(QPaintEvent *)
{
    const Theme::Palette &p = Theme::palette();
    QPainter painter(this);
    QLinearGradient diagonal(0, 0, width(), height());
    diagonal.setColorAt(0, p.gradientStart);
    diagonal.setColorAt(0.5, p.gradientMiddle);
    diagonal.setColorAt(1, p.gradientEnd);
    painter.fillRect(rect(), diagonal);
}

} // namespace quenlith::home
