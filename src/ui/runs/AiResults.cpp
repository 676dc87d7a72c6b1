#include "ui/runs/AiResults.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/LanguageCatalogue.h"
#include "services/records/Records.h"
#include "services/records/SummaryRecords.h"
#include "services/records/TranslationRecords.h"
#include "ui/status/FileActivity.h"

namespace quenlith::runs::AiResults {

QString summaryLanguageCode(const QString &languageCode)
{
    return isEngineSupportedCode(languageCode) ? languageCode : QStringLiteral("en");
}

void storeSummary(Records &records, status::FileActivity &activity, const QString &path, const QString &summary,
                  const QString &languageCode)
{
    try {
        records.summaries().put(path, summary, summaryLanguageCode(languageCode));
        logLine(QStringLiteral("💾 Summary saved for %1").arg(path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving summary: %1").arg(describe(error)));
    }
    activity.resultsStored(path);
}

void storeTranslation(Records &records, status::FileActivity &activity, const QString &path,
                      const QString &translation, const QString &languageCode)
{
    try {
        records.translations().put(path, languageCode, translation);
        logLine(QStringLiteral("💾 Translation (%1) saved for %2").arg(languageCode, path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving translation: %1").arg(describe(error)));
    }
    activity.resultsStored(path);
}

} // namespace quenlith::runs::AiResults
