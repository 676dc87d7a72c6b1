#include "WebVtt.h"

#include <QRegularExpression>

namespace quenlith::WebVtt {

QString fromSubRip(const QString &subRip)
{
    if (subRip.trimmed().isEmpty())
        return QString();
    // Only the timing lines change: "00:00:01,000 --> 00:00:04,000".
    static const QRegularExpression timing(
        QStringLiteral("^(\\d{2,}:\\d{2}:\\d{2}),(\\d{3}) --> (\\d{2,}:\\d{2}:\\d{2}),(\\d{3})$"),
        QRegularExpression::MultilineOption);
    QString cues = subRip;
    cues.replace(timing, QStringLiteral("\\1.\\2 --> \\3.\\4"));
    return QStringLiteral("WEBVTT\n\n") + cues;
}

} // namespace quenlith::WebVtt
