#include "SuccessMessage.h"

#include "FloatingMessage.h"
#include "Icons.h"
#include "TextLines.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace quenlith {

SuccessMessage::SuccessMessage(QWidget *window, const QString &text, const QString &actionLabel)
    : QFrame(window), _text(text), _label(new QLabel(this)), _action(new QPushButton(actionLabel, this))
{
    setObjectName(QStringLiteral("successMessage"));
    setAccessibleName(text);
    setStyleSheet(QStringLiteral("#successMessage { background: #15803D; border-radius: 8px; }"
                                 "#successMessage QLabel { color: white; }"
                                 "#successMessage QPushButton { color: white; background: transparent; border: none;"
                                 "  text-decoration: underline; font-weight: 600; padding: 4px 6px; }"
                                 "#successMessage QPushButton:hover { color: #DCFCE7; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    auto *check = new QLabel(this);
    check->setPixmap(Icons::icon(Icons::Glyph::Check, Qt::white, 18).pixmap(18, 18));
    check->setFixedSize(18, 18);
    _label->setFont(Theme::font(11));
    _label->setAccessibleName(text);
    _action->setFont(Theme::font(10, QFont::DemiBold));
    _action->setCursor(Qt::PointingHandCursor);
    _action->setVisible(!actionLabel.isEmpty());
    row->addWidget(check, 0, Qt::AlignVCenter);
    row->addWidget(_label, 1);
    row->addWidget(_action, 0, Qt::AlignVCenter);
}

void SuccessMessage::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _label->setText(TextLines::elided(_text, _label->font(), qMax(60, _label->width()), 2));
}

SuccessMessage *SuccessMessage::show(QWidget *anchor, const QString &text, const QString &actionLabel,
                                     std::function<void()> action, int milliseconds)
{
    QWidget *window = anchor->window();
    FloatingMessage::clear(window);
    auto *message = new SuccessMessage(window, text, actionLabel);
    if (action)
        connect(message->_action, &QPushButton::clicked, message, [action] { action(); });
    const int width = qMax(160, window->width() - 40);
    message->setFixedWidth(width);
    message->_label->setText(TextLines::elided(text, message->_label->font(), width - 16 - 12 - 18 - 20 -
                                                                        message->_action->sizeHint().width(),
                                    2));
    message->adjustSize();
    message->move(20, window->height() - 80 - message->height());
    message->raise();
    message->QFrame::show();
    QTimer::singleShot(milliseconds, message, &QObject::deleteLater);
    return message;
}

} // namespace quenlith
