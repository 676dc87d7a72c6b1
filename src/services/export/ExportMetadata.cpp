#include "ExportMetadata.h"

#include "core/FileKey.h"
#include "services/records/FileFacts.h"
#include "services/records/Records.h"
#include "services/records/SummaryRecords.h"
#include "services/records/TranscriptRecords.h"
#include "services/records/TranslationRecords.h"

#include <QJsonArray>
#include <QJsonDocument>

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

QByteArray ExportMetadata::forFile(const QString &path) const
{
    const std::optional<double> duration = _records.fileFacts().duration(path);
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
            .arg(jsonString(getFileKey(path)), duration ? FileFacts::durationText(*duration) : QStringLiteral("null"),
                 jsonBool(_records.summaries().hasText(path)), jsonBool(_records.translations().hasAnyText(path)),
                 jsonBool(_records.transcripts().hasText(path)));
    return text.toUtf8();
}

} // namespace quenlith
