#pragma once

#include "StoreBanner.h"

#include <QMap>
#include <QStringList>

namespace quenlith {

// Names the record stores that could not be opened and why. Their files were
// left untouched; what they hold is missing from the screens until they open:
// by themselves once another process lets go of them, else after the cause is
// removed and Quenlith restarts.
class StoreProblemBanner : public StoreBanner {
    Q_OBJECT
public:
    // `problems`: store name to reason; `heldElsewhere`: those that another
    // process holds and that are tried again.
    explicit StoreProblemBanner(const QMap<QString, QString> &problems, const QStringList &heldElsewhere,
                                QWidget *parent = nullptr);

    void setProblems(const QMap<QString, QString> &problems, const QStringList &heldElsewhere);

    static QString text(const QMap<QString, QString> &problems, const QStringList &heldElsewhere);
};

} // namespace quenlith
