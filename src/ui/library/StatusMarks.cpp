#include "ui/library/StatusMarks.h"

#include "store/RecordKeys.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

namespace quenlith::library::StatusMarks {

namespace {

bool holdsText(const StoreRegistry &stores, const QString &store, const QString &key)
{
    const RecordStore *open = stores.find(store);
    return open && open->valueSize(key).value_or(0) > 0;
}

} // namespace

bool _isFileTranscribed(const StoreRegistry &stores, const QString &fileKey)
{
    const RecordStore *transcriptions = stores.find(StoreNames::kTranscriptions);
    return transcriptions && transcriptions->containsKey(fileKey);
}

bool _isFileSummarized(const StoreRegistry &stores, const QString &fileKey)
{
    return holdsText(stores, StoreNames::kSummaries, RecordKeys::summary(fileKey));
}

bool _isFileTranslated(const StoreRegistry &stores, const QString &fileKey, const QString &language)
{
    return holdsText(stores, StoreNames::kTranslations, RecordKeys::translation(fileKey, language));
}

} // namespace quenlith::library::StatusMarks
