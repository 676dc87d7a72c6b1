#pragma once

#include <QLabel>

namespace quenlith {

// A short message floating at the bottom of a window, gone after a while.
class FloatingMessage : public QLabel {
    Q_OBJECT
public:
    static FloatingMessage *show(QWidget *anchor, const QString &text, int milliseconds = 4000);

private:
    FloatingMessage(QWidget *window, const QString &text);
};

} // namespace quenlith
