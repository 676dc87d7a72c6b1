#pragma once

#include <QPushButton>

class QVariantAnimation;

namespace quenlith {

// The main action's pill: a diagonal gradient from the accent indigo to blue
// with a soft accent glow that slowly breathes while the button is enabled.
class BreathingButton : public QPushButton {
    Q_OBJECT
public:
    explicit BreathingButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QVariantAnimation *_breath;
    qreal _glow = 0.3;
};

} // namespace quenlith
