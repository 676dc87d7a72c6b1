#include "ExportMetadata.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "store/RecordKeys.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace quenlith {

namespace {

QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2)); // without the brackets
}

QString jsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

std::optional<double> ExportMetadata::parseDuration(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    bool ok = false;
    const double seconds = stored->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

QString ExportMetadata::formatReal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

bool ExportMetadata::hasValue(const QString &store, const QString &key) const
{
    try {
        const RecordStore *records = _stores.find(store);
        return records && records->valueSize(key).value_or(0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

bool ExportMetadata::hasValueWithPrefix(const QString &store, const QString &prefix) const
{
    const RecordStore *records = _stores.find(store);
    if (!records)
        return false;
    for (const QString &key : records->keysWithPrefix(prefix))
        if (records->valueSize(key).value_or(0) > 0)
            return true;
    return false;
}

QByteArray ExportMetadata::forFile(const QString &path) const
{
    const QString key = getFileKey(path);
    std::optional<QString> storedDuration;
    if (const RecordStore *metadata = _stores.find(StoreNames::kFileMetadata)) {
        try {
            storedDuration = metadata->get(RecordKeys::duration(key));
        } catch (const std::exception &error) {
            logLine(QStringLiteral("⚠️ Could not read the duration of %1: %2").arg(path, describe(error)));
        }
    }
    const std::optional<double> duration = parseDuration(storedDuration);
    const QString text =
        QStringLiteral("{\n"
                       "  \"file_id\": %1,\n"
                       "  \"duration_seconds\": %2,\n"
                       "  \"ai_features\": {\n"
                       "    \"summary_active\": %3,\n"
                       "    \"translation_active\": %4,\n"
                       "    \"transcription_active\": %5\n"
                       "  }\n"
                       "}")
            .arg(jsonString(key), duration ? formatReal(*duration) : QStringLiteral("null"),
                 jsonBool(hasValue(StoreNames::kSummaries, RecordKeys::summary(key))),
                 jsonBool(hasValueWithPrefix(StoreNames::kTranslations, key + RecordKeys::kTranslation)),
                 jsonBool(hasValue(StoreNames::kTranscriptions, key)));
    return text.toUtf8();
}

} // namespace quenlith
