#include "WindowMessageDialogs.h"

#include "platform/SignalWait.h"

#include <QMessageBox>
#include <QPushButton>

namespace quenlith {

namespace {

// Opens the box and awaits the button pressed, without a nested event loop:
// its index among `buttons`, or nothing when the box closed another way. The
// button is told apart as it is clicked: the box deletes itself on closing,
// before the awaiting coroutine resumes.
QCoro::Task<std::optional<int>> ask(QMessageBox *box, QList<QAbstractButton *> buttons)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    std::optional<int> pressed;
    co_await waitForWake([box, &buttons, &pressed](WakeRelay *relay) {
        QObject::connect(box, &QMessageBox::buttonClicked, relay, [relay, &buttons, &pressed](QAbstractButton *button) {
            if (const qsizetype index = buttons.indexOf(button); index >= 0)
                pressed = int(index);
            relay->fire();
        });
        QObject::connect(box, &QDialog::finished, relay, &WakeRelay::fire);
        QObject::connect(box, &QObject::destroyed, relay, &WakeRelay::fire);
    });
    co_return pressed;
}

} // namespace

QCoro::Task<> WindowMessageDialogs::message(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, _window);
    const QList<QAbstractButton *> answers; // any way of closing it will do
    co_await ask(box, answers);
}

QCoro::Task<std::optional<int>> WindowMessageDialogs::question(QString title, QString text, QStringList buttons,
                                                               int defaultButton)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, _window);
    QList<QAbstractButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        added << button;
        if (i == defaultButton) {
            box->setDefaultButton(button);
            button->setFocus();
        }
    }
    if (!added.isEmpty())
        box->setEscapeButton(added.last());
    const std::optional<int> pressed = co_await ask(box, added);
    co_return pressed;
}

QCoro::Task<bool> WindowMessageDialogs::confirm(QString title, QString text, QString cancelText, QString actionText)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, _window);
    QPushButton *cancel = box->addButton(cancelText, QMessageBox::RejectRole);
    QPushButton *action = box->addButton(actionText, QMessageBox::DestructiveRole);
    action->setStyleSheet(QStringLiteral("QPushButton { color: #D32F2F; font-weight: 600; }"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    const QList<QAbstractButton *> answers{cancel, action};
    const std::optional<int> pressed = co_await ask(box, answers);
    co_return pressed == 1;
}

} // namespace quenlith
