#include "EditedText.h"

#include <QList>
#include <algorithm>

namespace quenlith::EditedText {

namespace {

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

QString asPlainBreaks(QString raw)
{
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// For each position in `loadedRaw` (and its end), the position in `original`;
// empty when the two do not correspond.
QList<qsizetype> positionsIn(const QString &original, const QString &loadedRaw)
{
    QList<qsizetype> map;
    map.reserve(loadedRaw.size() + 1);
    qsizetype j = 0;
    for (qsizetype i = 0; i < loadedRaw.size(); ++i) {
        if (j >= original.size())
            return {};
        map.append(j);
        const QChar shown = loadedRaw.at(i);
        const QChar was = original.at(j);
        if (shown == QChar::ParagraphSeparator) {
            if (!isBreak(was))
                return {};
            const bool crlf = was == QLatin1Char('\r') && j + 1 < original.size() && original.at(j + 1) == QLatin1Char('\n');
            j += crlf ? 2 : 1;
        } else {
            if (shown != was)
                return {};
            ++j;
        }
    }
    if (j != original.size())
        return {};
    map.append(j);
    return map;
}

} // namespace

QString apply(const QString &original, const QString &loadedRaw, const QString &editedRaw)
{
    const QList<qsizetype> map = positionsIn(original, loadedRaw);
    if (map.isEmpty() && !(original.isEmpty() && loadedRaw.isEmpty()))
        return asPlainBreaks(editedRaw);
    // The changed stretch: what lies between the common start and the common end.
    const qsizetype shorter = std::min(loadedRaw.size(), editedRaw.size());
    qsizetype prefix = 0;
    while (prefix < shorter && loadedRaw.at(prefix) == editedRaw.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           loadedRaw.at(loadedRaw.size() - 1 - suffix) == editedRaw.at(editedRaw.size() - 1 - suffix))
        ++suffix;
    if (prefix == loadedRaw.size() && prefix == editedRaw.size())
        return original;
    const qsizetype from = map.isEmpty() ? 0 : map.at(prefix);
    const qsizetype to = map.isEmpty() ? 0 : map.at(loadedRaw.size() - suffix);
    return original.left(from) + asPlainBreaks(editedRaw.mid(prefix, editedRaw.size() - prefix - suffix)) +
           original.mid(to);
}

} // namespace quenlith::EditedText
