#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

// Message and question dialogs over the main window. They open without a
// nested event loop: the caller awaits the answer.
class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;
    // A message with one button to close it.
    virtual QCoro::Task<> message(QString title, QString text) = 0;
    // A question with the given buttons (their texts). `defaultButton` is the
    // one Return presses: the safe choice. Escape presses the last one (the
    // way out, as "Cancel"). The index of the button pressed; none when the
    // dialog was dismissed without one.
    virtual QCoro::Task<std::optional<int>> question(QString title, QString text, QStringList buttons,
                                                     int defaultButton = 0) = 0;
    // A question before something that cannot be undone: a cancel button and
    // the action's button, drawn as dangerous. True only when the action's
    // button was pressed.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString cancelText, QString actionText) = 0;
};

} // namespace quenlith
