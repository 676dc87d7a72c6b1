#include "StoreRepairBanner.h"

#include <QStringList>

namespace quenlith {

QString StoreRepairBanner::text(const QMap<QString, QString> &repairs)
{
    QStringList lines;
    for (auto it = repairs.cbegin(); it != repairs.cend(); ++it)
        lines << QStringLiteral("The %1 store was damaged and has been repaired: what could not be read was left out. "
                                "The file as it was is kept as %2")
                     .arg(it.key(), it.value());
    return lines.join(QLatin1Char('\n'));
}

StoreRepairBanner::StoreRepairBanner(const QMap<QString, QString> &repairs, QWidget *parent)
    : StoreBanner(QStringLiteral("storeRepair"), parent)
{
    setRepairs(repairs);
}

void StoreRepairBanner::setRepairs(const QMap<QString, QString> &repairs)
{
    setText(text(repairs));
}

} // namespace quenlith
