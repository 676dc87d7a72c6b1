#pragma once

#include <QFrame>

namespace quenlith {

// The rounded surface a dialog's content sits on.
class DialogPanel : public QFrame {
    Q_OBJECT
public:
    explicit DialogPanel(QWidget *parent = nullptr, bool sheet = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _sheet;
};

} // namespace quenlith
