#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace quenlith::home {

class HomePageState;

// The short notice above the file list ("Please select files first"): a
// one-line red-tinted box that slides open and fades in, then away again.
class SidebarNotice : public QWidget {
    Q_OBJECT
public:
    explicit SidebarNotice(HomePageState &state, QWidget *parent = nullptr);
    QString text() const;

private:
    void refresh();

    HomePageState &_state;
    QLabel *_label;
    QPropertyAnimation *_height;
    QGraphicsOpacityEffect *_fade;
    QPropertyAnimation *_opacity;
};

} // namespace quenlith::home
