#pragma once

#include <QString>
#include <optional>

namespace quenlith {

class StoreRegistry;

// The translation a media file exports.
struct ChosenTranslation {
    QString code; // the language in the file names
    QString text; // as stored
};

// The language codes in export file names, and the choice of the one
// translation a media file exports. Codes are always one of the thirteen the
// engine accepts; where a record has none, the current transcription
// language stands in (else "en").
class ExportLanguages {
public:
    ExportLanguages(StoreRegistry &stores, QString currentLanguage);

    QString _getTranscriptionLanguageSync(const QString &path) const;
    QString _getSummaryLanguageSync(const QString &path) const;
    QString _extractLanguageFromTranslationKey(const QString &key, const QString &path) const;

    // The translation record to export: the one in the current language,
    // else the first in ascending key order; none without any.
    std::optional<QString> chooseTranslationKey(const QString &path) const;
    // That translation with its language; none without one.
    std::optional<ChosenTranslation> chooseTranslation(const QString &path) const;
    // Whether a non-empty translation in the current language is stored.
    bool hasTranslationInCurrentLanguage(const QString &path) const;

    const QString &currentLanguage() const { return _current; }

private:
    QString fallback() const;
    // A stored code under the file's key and `suffix` in file_metadata, when one of the thirteen.
    std::optional<QString> storedCode(const QString &path, const QString &suffix) const;

    StoreRegistry &_stores;
    QString _current;
};

} // namespace quenlith
