#pragma once

#include <QWidget>

class QToolButton;

namespace quenlith {

// The header bar of a pushed page: a back button ("Back") and the title.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    ScreenHeader(const QString &title, QWidget *parent = nullptr);
    QToolButton *backButton() const { return _back; }

signals:
    void backRequested();

private:
    QToolButton *_back;
};

} // namespace quenlith
