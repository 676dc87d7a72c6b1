#pragma once

#include <QFrame>

class QLabel;

namespace quenlith {

// A strip at the top of the window about the record stores: a warning sign,
// a text that can be selected (to copy a path from it) and a button that
// dismisses the strip.
class StoreBanner : public QFrame {
    Q_OBJECT
public:
    // The strip is named `<name>Banner` and its text `<name>Text`.
    StoreBanner(const QString &name, QWidget *parent = nullptr);

protected:
    void setText(const QString &text);

private:
    QLabel *_label = nullptr;
};

} // namespace quenlith
