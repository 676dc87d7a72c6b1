#pragma once

#include <QAbstractButton>

namespace quenlith {

// The accent-coloured tick box of the file list, with a third, partly ticked
// state for groups. Pressing it emits clicked(); the owner decides the state.
class TickBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TickBox(QWidget *parent = nullptr);

    void setTickState(Qt::CheckState state);
    Qt::CheckState tickState() const { return _state; }
    QSize sizeHint() const override { return {28, 28}; }

    static void paintTick(QPainter &painter, const QRectF &box, Qt::CheckState state, bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::CheckState _state = Qt::Unchecked;
};

} // namespace quenlith
