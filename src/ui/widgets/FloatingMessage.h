#pragma once

#include <QLabel>

namespace quenlith {

// A short message floating at the bottom of a window, gone after a while.
class FloatingMessage : public QLabel {
    Q_OBJECT
public:
    // Centred near the bottom edge.
    static FloatingMessage *show(QWidget *anchor, const QString &text, int milliseconds = 4000);
    // A bar 20 px from the window's left and right edges and 80 px above its
    // bottom; red for an error. One bar at a time: a new one replaces the last.
    static FloatingMessage *showBar(QWidget *anchor, const QString &text, bool error = false, int milliseconds = 4000);
    // Removes the bars and confirmations floating over `window`.
    static void clear(QWidget *window);

private:
    FloatingMessage(QWidget *window, const QString &text);
};

} // namespace quenlith
