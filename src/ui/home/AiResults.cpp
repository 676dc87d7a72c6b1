/*
 * Stores the finished text of a summary or translation run under the file's key. A store failure
 * is logged and not rethrown. The file's activity signal goes out whether or not the write worked,
 * so its card and tab redraw either way.
 */
#include "AiResults.h"

#include "HomePageState.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

namespace quenlith::home::AiResults {

// A language code the engine does not support is recorded as "en". A supported code is kept as
// given.
QString summaryLanguageCode(const QString &languageCode)
{
    return isEngineSupportedCode(languageCode) ? languageCode : QStringLiteral("en");
}

void storeSummary(HomePageState &state, const QString &path, const QString &summary, const QString &languageCode)
{
    // The key comes from getFileKey(path), not the path itself. The same key is used for both the
    // text and its language.
    const QString key = getFileKey(path);
    try {
        // The text and its language live in two stores. If this put throws, the language record is
        // not written.
        _getStoreSync(state.stores(), StoreNames::kSummaries).put(RecordKeys::summary(key), summary);
        _getStoreSync(state.stores(), StoreNames::kFileMetadata)
            .put(RecordKeys::summaryLanguage(key), summaryLanguageCode(languageCode));
        logLine(QStringLiteral("💾 Summary saved for %1").arg(path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving summary: %1").arg(describe(error)));
    }
    // Sent after success and after failure alike, once the draft's outcome is known.
    emit state.fileActivityChanged(path);
}

void storeTranslation(HomePageState &state, const QString &path, const QString &translation, const QString &languageCode)
{
    try {
        // Translations are keyed by file and language code, so each language keeps its own stored
        // text.
        _getStoreSync(state.stores(), StoreNames::kTranslations)
            .put(RecordKeys::translation(getFileKey(path), languageCode), translation);
        logLine(QStringLiteral("💾 Translation (%1) saved for %2").arg(languageCode, path));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving translation: %1").arg(describe(error)));
    }
    emit state.fileActivityChanged(path);
}

} // namespace quenlith::home::AiResults
