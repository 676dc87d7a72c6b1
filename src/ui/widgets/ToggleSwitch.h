#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace quenlith {

// An on/off switch: a track with a round knob that slides across; checkable,
// its text is its accessible name.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &name, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_knob;
    qreal _position = 0.0; // 0 off, 1 on
};

} // namespace quenlith
