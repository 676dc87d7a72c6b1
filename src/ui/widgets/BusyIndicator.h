#pragma once

#include <QTimer>
#include <QWidget>

namespace quenlith {

// A circular indeterminate progress indicator.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer _timer;
    int _angle = 0;
};

} // namespace quenlith
