#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quenlith {

// The card of one list entry: radius 20, at least 80 px high, 16 px inside;
// a stronger shadow while the pointer is over it, more opaque while selected,
// both changes animated over 200 ms. A click anywhere runs tapped().
class FloatingCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 20;
    static constexpr int kMinimumHeight = 80;
    static constexpr int kPadding = 16;
    static constexpr int kSpacingBelow = 8;

    explicit FloatingCard(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    // The card's look, shared with the list's painting delegate. `hover` and
    // `selection` run from 0 to 1.
    static void paintCard(QPainter &painter, const QRectF &box, qreal hover, qreal selection);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animate(QVariantAnimation *animation, qreal to);

    bool _selected = false;
    qreal _hover = 0;
    qreal _selection = 0;
    QVariantAnimation *_hoverAnimation;
    QVariantAnimation *_selectionAnimation;
};

} // namespace quenlith
