#include "TranslationRecords.h"

#include "RecordKeys.h"
#include "StoreNames.h"
#include "core/FileKey.h"

namespace quenlith {

TranslationRecords::TranslationRecords(StoreRegistry &stores) : _box(stores, StoreNames::kTranslations) {}

std::optional<QString> TranslationRecords::get(const QString &path, const QString &language) const
{
    return _box.read(RecordKeys::translation(getFileKey(path), language));
}

bool TranslationRecords::hasText(const QString &path, const QString &language) const
{
    return _box.holdsText(RecordKeys::translation(getFileKey(path), language));
}

bool TranslationRecords::hasAnyText(const QString &path) const
{
    for (const QString &key : _box.keysWithPrefix(getFileKey(path) + RecordKeys::kTranslation))
        if (_box.holdsText(key))
            return true;
    return false;
}

QStringList TranslationRecords::languages(const QString &path) const
{
    const QString prefix = getFileKey(path) + RecordKeys::kTranslation;
    QStringList codes;
    for (const QString &key : _box.keysWithPrefix(prefix))
        codes << key.mid(prefix.size());
    return codes;
}

void TranslationRecords::put(const QString &path, const QString &language, const QString &text)
{
    _box.put(RecordKeys::translation(getFileKey(path), language), text);
}

} // namespace quenlith
