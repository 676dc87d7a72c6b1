#pragma once

#include <QScrollArea>

namespace quenlith {

// A frameless scroll area that asks for the whole height of its content, so a
// dialog shows everything when the window has room and scrolls its middle,
// instead of squeezing its controls, when it has not (a small screen).
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quenlith
