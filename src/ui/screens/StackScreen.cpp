#include "StackScreen.h"

#include "ScreenHeader.h"

#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace quenlith {

QWidget *StackScreen::layOutPage(const QString &title, const QColor &background)
{
    setAutoFillBackground(true);
    QPalette filled = palette();
    filled.setColor(QPalette::Window, background);
    setPalette(filled);

    _page = new QVBoxLayout(this);
    _page->setContentsMargins(0, 0, 0, 0);
    _page->setSpacing(0);
    auto *header = new ScreenHeader(title, this);
    connect(header, &ScreenHeader::backRequested, this, &StackScreen::backRequested);
    // Back from the keyboard, as a browser goes back.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *back = new QShortcut(keys, this);
        back->setContext(Qt::WidgetWithChildrenShortcut);
        connect(back, &QShortcut::activated, this, &StackScreen::backRequested);
    }
    _page->addWidget(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    content->setPalette(filled);
    scroll->setWidget(content);
    _page->addWidget(scroll, 1);
    return content;
}

} // namespace quenlith
