#include "FloatingMessage.h"

#include "ui/Theme.h"

#include <QTimer>

namespace quenlith {

FloatingMessage::FloatingMessage(QWidget *window, const QString &text) : QLabel(text, window)
{
    setObjectName(QStringLiteral("floatingMessage"));
    setFont(Theme::font(11));
    setStyleSheet(QStringLiteral("background: #323232; color: white; border-radius: 8px; padding: 12px 18px;"));
    setWordWrap(true);
    setMaximumWidth(qMax(200, window->width() - 48));
    adjustSize();
    move((window->width() - width()) / 2, window->height() - height() - 24);
    raise();
}

FloatingMessage *FloatingMessage::show(QWidget *anchor, const QString &text, int milliseconds)
{
    auto *message = new FloatingMessage(anchor->window(), text);
    message->QLabel::show();
    QTimer::singleShot(milliseconds, message, &QObject::deleteLater);
    return message;
}

} // namespace quenlith
