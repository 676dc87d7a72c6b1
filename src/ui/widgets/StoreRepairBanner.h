#pragma once

#include "StoreBanner.h"

#include <QMap>

namespace quenlith {

// Names the record stores that were found damaged and repaired when they were
// opened, and where the file as it was is kept: records in the damaged bytes
// are gone from the screens, and the copy is what is left of them.
class StoreRepairBanner : public StoreBanner {
    Q_OBJECT
public:
    // `repairs`: store name to the path of the kept copy.
    explicit StoreRepairBanner(const QMap<QString, QString> &repairs, QWidget *parent = nullptr);

    void setRepairs(const QMap<QString, QString> &repairs);

    static QString text(const QMap<QString, QString> &repairs);
};

} // namespace quenlith
