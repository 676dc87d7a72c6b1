#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quenlith {

// The cursor at the end of a text that is still being written: a "_" in the
// text's font whose opacity swings between 0.3 and 1.0, 500 ms each way, for
// as long as it is shown.
class TypingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TypingIndicator(QWidget *parent = nullptr);

    qreal opacity() const { return _opacity; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_animation;
    qreal _opacity = 1.0;
};

} // namespace quenlith
