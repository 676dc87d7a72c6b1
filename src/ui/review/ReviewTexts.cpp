#include "ReviewTexts.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "services/TranscriptionService.h"
#include "store/RecordKeys.h"
#include "store/RecordStore.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

namespace quenlith::review {

namespace {

QString stored(const StoreRegistry &stores, const QString &store, const QString &key)
{
    try {
        const RecordStore *open = stores.find(store);
        if (!open)
            throw Failure(QStringLiteral("the store is not open"));
        return open->get(key).value_or(QString());
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read %1: %2").arg(store, describe(error)));
    }
    return QString();
}

} // namespace

ReviewTexts::ReviewTexts(const TranscriptionService &service, const StoreRegistry &stores, const AiDrafts &drafts)
    : _service(service), _stores(stores), _drafts(drafts)
{
}

std::optional<QString> ReviewTexts::transcript(const QString &path) const
{
    try {
        const std::optional<QString> text = _service.getTranscriptionFromCache(path);
        if (text && !text->trimmed().isEmpty())
            return text;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read the transcript: %1").arg(describe(error)));
    }
    return std::nullopt;
}

QString ReviewTexts::currentLanguage() const
{
    return _service.currentLanguage();
}

std::optional<AiDraft> ReviewTexts::shownDraft(AiKind kind, const QString &path) const
{
    std::optional<AiDraft> draft = _drafts.draft(kind, path);
    if (draft && kind == AiKind::translation && draft->language != currentLanguage())
        return std::nullopt;
    return draft;
}

QString ReviewTexts::storedSummary(const QString &path) const
{
    return stored(_stores, StoreNames::kSummaries, RecordKeys::summary(getFileKey(path)));
}

QString ReviewTexts::storedTranslation(const QString &path) const
{
    return stored(_stores, StoreNames::kTranslations, RecordKeys::translation(getFileKey(path), currentLanguage()));
}

QString ReviewTexts::summary(const QString &path) const
{
    if (const std::optional<AiDraft> draft = shownDraft(AiKind::summary, path); draft && !draft->text.isEmpty())
        return draft->text;
    return storedSummary(path);
}

QString ReviewTexts::translation(const QString &path) const
{
    if (const std::optional<AiDraft> draft = shownDraft(AiKind::translation, path); draft && !draft->text.isEmpty())
        return draft->text;
    return storedTranslation(path);
}

} // namespace quenlith::review
