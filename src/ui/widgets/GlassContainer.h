#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace quenlith {

// A frosted panel: a translucent fill, a one-pixel light border and a soft
// shadow, over whatever lies behind it.
class GlassContainer : public QWidget {
    Q_OBJECT
public:
    explicit GlassContainer(QWidget *parent = nullptr, int radius = 16);

    void setRadius(int radius);
    // A fill other than the theme's glass fill (the panes use lighter ones).
    void setFill(std::function<QColor()> fill);
    void setShadow(bool on);

    static void paintGlass(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill, bool shadow);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    bool _shadow = true;
    std::function<QColor()> _fill;
};

} // namespace quenlith
