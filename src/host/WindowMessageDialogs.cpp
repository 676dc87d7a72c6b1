#include "WindowMessageDialogs.h"

#include "platform/SignalWait.h"

#include <QMessageBox>
#include <QPushButton>

namespace quenlith {

namespace {

// Opens the box and awaits the button pressed, without a nested event loop.
QCoro::Task<QAbstractButton *> ask(QMessageBox *box)
{
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMessageBox> guard(box);
    QAbstractButton *pressed = nullptr;
    box->open();
    co_await waitForWake([box, &pressed](WakeRelay *relay) {
        QObject::connect(box, &QMessageBox::buttonClicked, relay, [relay, &pressed](QAbstractButton *button) {
            pressed = button;
            relay->fire();
        });
        QObject::connect(box, &QDialog::finished, relay, &WakeRelay::fire);
        QObject::connect(box, &QObject::destroyed, relay, &WakeRelay::fire);
    });
    co_return guard ? pressed : nullptr;
}

} // namespace

QCoro::Task<> WindowMessageDialogs::message(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, _window);
    co_await ask(box);
}

QCoro::Task<std::optional<int>> WindowMessageDialogs::question(QString title, QString text, QStringList buttons)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, _window);
    QList<QAbstractButton *> added;
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        added << button;
        if (i == 0)
            box->setDefaultButton(button);
    }
    QAbstractButton *pressed = co_await ask(box);
    const int index = int(added.indexOf(pressed));
    if (index < 0)
        co_return std::nullopt;
    co_return index;
}

} // namespace quenlith
