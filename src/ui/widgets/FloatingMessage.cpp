#include "FloatingMessage.h"

#include "SuccessMessage.h"
#include "ui/Theme.h"

#include <QTimer>

namespace quenlith {

namespace {

constexpr int kBarMaximumWidth = 560;
// The bottom rows of the pages (Add Folder, the player) stay clear.
constexpr int kBarClearance = 120;

} // namespace

FloatingMessage::FloatingMessage(QWidget *window, const QString &text) : QLabel(text, window)
{
    setObjectName(QStringLiteral("floatingMessage"));
    setFont(Theme::font(11));
    setWordWrap(true);
    setAccessibleName(text);
}

FloatingMessage *FloatingMessage::show(QWidget *anchor, const QString &text, int milliseconds)
{
    QWidget *window = anchor->window();
    auto *message = new FloatingMessage(window, text);
    message->setMaximumWidth(qMax(200, window->width() - 48));
    message->adjustSize();
    message->move((window->width() - message->width()) / 2, window->height() - message->height() - 24);
    message->raise();
    message->QLabel::show();
    QTimer::singleShot(milliseconds, message, &QObject::deleteLater);
    return message;
}

void FloatingMessage::clear(QWidget *window)
{
    for (QWidget *old : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<FloatingMessage *>(old) || qobject_cast<SuccessMessage *>(old)) {
            old->hide(); // at once: a message that is replaced is gone for assistive technologies too
            old->deleteLater();
        }
    }
}

FloatingMessage *FloatingMessage::showBar(QWidget *anchor, const QString &text, bool error, int milliseconds)
{
    QWidget *window = anchor->window();
    clear(window);
    auto *message = new FloatingMessage(window, text);
    if (error)
        message->setStyleSheet(QStringLiteral("background: #B91C1C; color: white; border-radius: 8px; padding: 12px 18px;"));
    // As wide as its text (up to a comfortable reading width), centred, and
    // above the bottom row of buttons and the player, which it would cover.
    const int width = qMin(qMin(kBarMaximumWidth, window->width() - 40),
                           message->fontMetrics().horizontalAdvance(text) + 2 * 18 + 8);
    message->setFixedWidth(qMax(120, width));
    message->setMinimumHeight(message->heightForWidth(message->width()));
    message->adjustSize();
    message->move((window->width() - message->width()) / 2, window->height() - kBarClearance - message->height());
    message->raise();
    message->QLabel::show();
    QTimer::singleShot(milliseconds, message, &QObject::deleteLater);
    return message;
}

} // namespace quenlith
