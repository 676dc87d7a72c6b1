#include "ui/runs/AiResults.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"
#include "ui/status/FileActivity.h"

namespace quenlith::runs::AiResults {

QString summaryLanguageCode(const QString &languageCode)
{
    return isEngineSupportedCode(languageCode) ? languageCode : QStringLiteral("en");
}

void storeSummary(StoreRegistry &stores, status::FileActivity &activity, const QString &path, const QString &summary,
                  const QString &languageCode)
{
    const QString key = getFileKey(path);
    try {
        _getStoreSync(stores, StoreNames::kSummaries).put(RecordKeys::summary(key), summary);
        _getStoreSync(stores, StoreNames::kFileMetadata)
            .put(RecordKeys::summaryLanguage(key), summaryLanguageCode(languageCode));
        logLine(QStringLiteral("💾 Summary saved for %1").arg(path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving summary: %1").arg(describe(error)));
    }
    activity.resultsStored(path);
}

void storeTranslation(StoreRegistry &stores, status::FileActivity &activity, const QString &path,
                      const QString &translation, const QString &languageCode)
{
    try {
        _getStoreSync(stores, StoreNames::kTranslations)
            .put(RecordKeys::translation(getFileKey(path), languageCode), translation);
        logLine(QStringLiteral("💾 Translation (%1) saved for %2").arg(languageCode, path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving translation: %1").arg(describe(error)));
    }
    activity.resultsStored(path);
}

} // namespace quenlith::runs::AiResults
