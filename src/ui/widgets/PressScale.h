#pragma once

#include <QObject>

class QAbstractButton;
class QPainter;
class QVariantAnimation;

namespace quenlith {

// The press feedback of the export dialog's cards and button: the button's
// drawing shrinks to 95 % while it is held (150 ms, easing in and out) and
// grows back on release; its action follows 100 ms after the click, once the
// feedback has been seen.
class PressScale : public QObject {
    Q_OBJECT
public:
    explicit PressScale(QAbstractButton *button);

    qreal scale() const { return _scale; }
    // Scales the painter about the button's centre.
    void apply(QPainter &painter) const;

signals:
    void activated();

private:
    void animateTo(qreal scale);

    QAbstractButton *_button;
    QVariantAnimation *_animation;
    qreal _scale = 1.0;
};

} // namespace quenlith
