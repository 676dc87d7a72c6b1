/*
 * Declares the message-dialog service that opens its boxes over a given window.
 */
#pragma once

#include "platform/MessageDialogs.h"

#include <QPointer>

class QWidget;

namespace quenlith {

// Message and question boxes, window-modal over the main window.
class WindowMessageDialogs : public MessageDialogs {
public:
    explicit WindowMessageDialogs(QWidget *window) : _window(window) {}

    QCoro::Task<> message(QString title, QString text) override;
    QCoro::Task<std::optional<int>> question(QString title, QString text, QStringList buttons,
                                             int defaultButton = 0) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString cancelText, QString actionText) override;

private:
    // QPointer turns null when the window is destroyed, so later boxes are given no parent rather
    // than a dangling one.
    QPointer<QWidget> _window;
};

} // namespace quenlith
