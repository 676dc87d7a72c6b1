#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

namespace quenlith {

// The green confirmation that floats at the bottom of the window: a check
// mark, the message (at most two lines, cut with an ellipsis) and, when
// given, a small underlined button that runs an action. Like the page's
// other floating messages, one at a time: it replaces the one shown.
class SuccessMessage : public QFrame {
    Q_OBJECT
public:
    static SuccessMessage *show(QWidget *anchor, const QString &text, const QString &actionLabel = QString(),
                                std::function<void()> action = {}, int milliseconds = 3000);

    QString text() const { return _text; }
    QPushButton *actionButton() const { return _action; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SuccessMessage(QWidget *window, const QString &text, const QString &actionLabel);

    QString _text;
    QLabel *_label;
    QPushButton *_action;
};

} // namespace quenlith
