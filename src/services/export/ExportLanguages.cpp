#include "ExportLanguages.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "store/RecordKeys.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

namespace quenlith {

ExportLanguages::ExportLanguages(StoreRegistry &stores, QString currentLanguage)
    : _stores(stores), _current(std::move(currentLanguage))
{
}

QString ExportLanguages::fallback() const
{
    return isEngineSupportedCode(_current) ? _current : QStringLiteral("en");
}

std::optional<QString> ExportLanguages::storedCode(const QString &path, const QString &suffix) const
{
    const RecordStore *metadata = _stores.find(StoreNames::kFileMetadata);
    if (!metadata)
        return std::nullopt;
    try {
        const std::optional<QString> code = metadata->get(getFileKey(path) + suffix);
        if (!code || code->isEmpty())
            return std::nullopt;
        return isEngineSupportedCode(*code) ? *code : QStringLiteral("en");
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read the language of %1: %2").arg(path, describe(error)));
        return std::nullopt;
    }
}

QString ExportLanguages::_getTranscriptionLanguageSync(const QString &path) const
{
    return storedCode(path, RecordKeys::kLanguage).value_or(fallback());
}

QString ExportLanguages::_getSummaryLanguageSync(const QString &path) const
{
    // Checked like the others: the code becomes part of a file name.
    return storedCode(path, RecordKeys::kSummaryLanguage).value_or(fallback());
}

QString ExportLanguages::_extractLanguageFromTranslationKey(const QString &key, const QString &path) const
{
    const QString prefix = getFileKey(path) + RecordKeys::kTranslation;
    if (!key.startsWith(prefix))
        return fallback();
    const QString code = key.mid(prefix.size());
    return isEngineSupportedCode(code) ? code : QStringLiteral("en");
}

std::optional<QString> ExportLanguages::chooseTranslationKey(const QString &path) const
{
    const RecordStore *translations = _stores.find(StoreNames::kTranslations);
    if (!translations)
        throw Failure(QStringLiteral("The translations store is not open"));
    const QStringList keys = translations->keysWithPrefix(getFileKey(path) + RecordKeys::kTranslation);
    if (keys.isEmpty())
        return std::nullopt;
    const QString wanted = QStringLiteral("_") + _current;
    for (const QString &key : keys)
        if (key.endsWith(wanted))
            return key;
    return keys.first();
}

std::optional<ChosenTranslation> ExportLanguages::chooseTranslation(const QString &path) const
{
    const std::optional<QString> key = chooseTranslationKey(path);
    if (!key)
        return std::nullopt;
    const std::optional<QString> text = _stores.find(StoreNames::kTranslations)->get(*key);
    return ChosenTranslation{_extractLanguageFromTranslationKey(*key, path), text.value_or(QString())};
}

bool ExportLanguages::hasTranslationInCurrentLanguage(const QString &path) const
{
    const RecordStore *translations = _stores.find(StoreNames::kTranslations);
    try {
        return translations &&
               translations->valueSize(RecordKeys::translation(getFileKey(path), _current)).value_or(0) > 0;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace quenlith
