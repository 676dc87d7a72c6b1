#pragma once

#include <QPushButton>

namespace quenlith {

class PressScale;

// The export dialog's main button: accent-filled with a download symbol,
// grey while disabled (its tooltip then says why). It shrinks while pressed
// and sends activated() 100 ms after a click.
class ExportButton : public QPushButton {
    Q_OBJECT
public:
    explicit ExportButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PressScale *_press;
};

} // namespace quenlith
