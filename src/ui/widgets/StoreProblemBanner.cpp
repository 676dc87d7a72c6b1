#include "StoreProblemBanner.h"

namespace quenlith {

QString StoreProblemBanner::text(const QMap<QString, QString> &problems, const QStringList &heldElsewhere)
{
    QStringList lines;
    bool otherCause = false;
    for (auto it = problems.cbegin(); it != problems.cend(); ++it) {
        lines << QStringLiteral("The %1 store could not be opened: %2").arg(it.key(), it.value());
        otherCause = otherCause || !heldElsewhere.contains(it.key());
    }
    if (!heldElsewhere.isEmpty())
        lines << QStringLiteral("Quenlith opens a store in use by another of its processes as soon as that process "
                                "lets go of it.");
    if (otherCause)
        lines << QStringLiteral("Its file was left untouched. Fix the cause and restart Quenlith to see what it holds.");
    return lines.join(QLatin1Char('\n'));
}

StoreProblemBanner::StoreProblemBanner(const QMap<QString, QString> &problems, const QStringList &heldElsewhere,
                                       QWidget *parent)
    : StoreBanner(QStringLiteral("storeProblem"), parent)
{
    setProblems(problems, heldElsewhere);
}

void StoreProblemBanner::setProblems(const QMap<QString, QString> &problems, const QStringList &heldElsewhere)
{
    setText(text(problems, heldElsewhere));
}

} // namespace quenlith
