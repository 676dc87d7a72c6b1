#pragma once

#include "RecordBox.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

class StoreRegistry;

// Translations by media path and language code, one per language.
class TranslationRecords {
public:
    explicit TranslationRecords(StoreRegistry &stores);

    bool isOpen() const { return _box.isOpen(); }
    void requireOpen() const { _box.requireOpen(); }

    std::optional<QString> get(const QString &path, const QString &language) const;
    // Stored and not empty: the list's "translated" mark.
    bool hasText(const QString &path, const QString &language) const;
    // Some translation of the file is stored and not empty.
    bool hasAnyText(const QString &path) const;
    // The languages of the file's translations as stored, in ascending order.
    // Readers take a code outside the thirteen as "en" (RecordLanguage).
    QStringList languages(const QString &path) const;

    void put(const QString &path, const QString &language, const QString &text);

private:
    RecordBox _box;
};

} // namespace quenlith
