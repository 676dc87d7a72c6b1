#include "WorkspaceView.h"

#include "ActionToolbar.h"
#include "HomeStatusBar.h"
#include "PageActions.h"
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
#include <QScrollArea>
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

WorkspaceView::WorkspaceView(HomePageState &state, PageActions &actions, QWidget *parent) : QWidget(parent)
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
        auto *pane = new LibraryPane(state, actions, this);
        connect(pane, &LibraryPane::settingsRequested, this, &WorkspaceView::settingsRequested);
        _library = pane;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ UI Error: %1").arg(describe(error)));
        _library = new PlainLibraryPane(state, actions, this);
    }
    // The toolbar sits over whichever review pane there is, centred, and
    // scrolls sideways when the pane is narrower than it.
    auto *toolbar = new ActionToolbar(state, actions.settings, actions.run);
    _toolbar = toolbar;
    auto *toolbarScroll = new QScrollArea;
    toolbarScroll->setFrameShape(QFrame::NoFrame);
    toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolbarScroll->setWidgetResizable(false);
    toolbarScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    toolbarScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    toolbarScroll->setWidget(toolbar);
    try {
        if (paneFaults().reviewPane)
            throw Failure(QStringLiteral("the review panel could not be drawn"));
        auto *pane = new ReviewPane(state, actions, this);
        pane->toolbarSlot()->layout()->addWidget(toolbarScroll);
        _review = pane;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ UI Error: %1").arg(describe(error)));
        auto *pane = new PlainReviewPane(state, this);
        pane->toolbarSlot()->layout()->addWidget(toolbarScroll);
        _review = pane;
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
