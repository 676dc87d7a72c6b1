#include "SummaryRecords.h"

#include "RecordKeys.h"
#include "RecordLanguage.h"
#include "StoreNames.h"
#include "core/FileKey.h"

namespace quenlith {

SummaryRecords::SummaryRecords(StoreRegistry &stores)
    : _summaries(stores, StoreNames::kSummaries), _facts(stores, StoreNames::kFileMetadata)
{
}

std::optional<QString> SummaryRecords::get(const QString &path) const
{
    return _summaries.read(RecordKeys::summary(getFileKey(path)));
}

bool SummaryRecords::hasText(const QString &path) const
{
    return _summaries.holdsText(RecordKeys::summary(getFileKey(path)));
}

std::optional<QString> SummaryRecords::language(const QString &path) const
{
    const std::optional<QString> code = _facts.read(RecordKeys::summaryLanguage(getFileKey(path)));
    if (!code || code->isEmpty())
        return std::nullopt;
    return RecordLanguage::normalized(*code);
}

void SummaryRecords::put(const QString &path, const QString &text, const QString &language)
{
    const QString key = getFileKey(path);
    _summaries.put(RecordKeys::summary(key), text);
    _facts.put(RecordKeys::summaryLanguage(key), RecordLanguage::normalized(language));
}

void SummaryRecords::putText(const QString &path, const QString &text)
{
    _summaries.put(RecordKeys::summary(getFileKey(path)), text);
}

} // namespace quenlith
