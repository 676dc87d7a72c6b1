#pragma once

#include <QPushButton>

class QVariantAnimation;

namespace quenlith {

// The main action's pill: a diagonal gradient from the accent indigo to blue
// with a soft accent glow, which slowly breathes while the pointer is over the
// button (an animation that never stops would cost power for nothing).
class BreathingButton : public QPushButton {
    Q_OBJECT
public:
    explicit BreathingButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The size the button asks for with `text` on it.
    QSize sizeHintFor(const QString &text) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QVariantAnimation *_breath;
    qreal _glow = 0.3;
};

} // namespace quenlith
