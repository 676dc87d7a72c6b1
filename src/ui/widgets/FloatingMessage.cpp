#include "FloatingMessage.h"

#include "SuccessMessage.h"
#include "ui/Theme.h"

#include <QTimer>

namespace quenlith {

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
    const int width = qMax(120, window->width() - 40);
    message->setFixedWidth(width);
    message->setMinimumHeight(message->heightForWidth(width));
    message->adjustSize();
    message->move(20, window->height() - 80 - message->height());
    message->raise();
    message->QLabel::show();
    QTimer::singleShot(milliseconds, message, &QObject::deleteLater);
    return message;
}

} // namespace quenlith
