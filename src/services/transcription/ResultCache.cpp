#include "ResultCache.h"

namespace quenlith {

std::optional<QString> ResultCache::text(const QString &path) const
{
    const auto found = _texts.constFind(path);
    if (found == _texts.constEnd())
        return std::nullopt;
    return *found;
}

void ResultCache::setText(const QString &path, const QString &text)
{
    _texts.insert(path, text);
}

void ResultCache::clearTexts()
{
    _texts.clear();
}

} // namespace quenlith
