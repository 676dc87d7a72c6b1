#pragma once

#include <QFrame>
#include <QMap>

namespace quenlith {

// A strip at the top of the window naming the record stores that could not
// be opened and why. Their files were left untouched; what they hold is
// missing from the screens until the cause is removed and Quenlith restarts.
class StoreProblemBanner : public QFrame {
    Q_OBJECT
public:
    // `problems`: store name to reason.
    explicit StoreProblemBanner(const QMap<QString, QString> &problems, QWidget *parent = nullptr);

    static QString text(const QMap<QString, QString> &problems);
};

} // namespace quenlith
