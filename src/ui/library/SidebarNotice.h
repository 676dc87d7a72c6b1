#pragma once

#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace quenlith::status {
class PageStatus;
}

namespace quenlith::library {

// The short notice above the file list ("Please select files first"): a
// one-line red-tinted box that slides open and fades in, then away again.
class SidebarNotice : public QWidget {
    Q_OBJECT
public:
    explicit SidebarNotice(const status::PageStatus &status, QWidget *parent = nullptr);
    QString text() const;

private:
    void refresh();

    const status::PageStatus &_status;
    QLabel *_label;
    QPropertyAnimation *_height;
    QGraphicsOpacityEffect *_fade;
    QPropertyAnimation *_opacity;
};

} // namespace quenlith::library
