#include "AiDrafts.h"

namespace quenlith::review {

std::optional<AiDraft> AiDrafts::draft(AiKind kind, const QString &path) const
{
    const auto found = drafts(kind).constFind(path);
    return found == drafts(kind).cend() ? std::nullopt : std::optional<AiDraft>(*found);
}

void AiDrafts::begin(AiKind kind, const QString &path, const QString &language)
{
    drafts(kind).insert(path, AiDraft{language, {}, {}});
    emit draftsChanged(kind, path);
}

void AiDrafts::grow(AiKind kind, const QString &path, const QString &text)
{
    const auto found = drafts(kind).find(path);
    if (found == drafts(kind).end() || found->text == text)
        return;
    found->text = text;
    emit draftGrew(kind, path);
}

void AiDrafts::setStage(AiKind kind, const QString &path, const QString &stage)
{
    const auto found = drafts(kind).find(path);
    if (found == drafts(kind).end() || found->stage == stage)
        return;
    found->stage = stage;
    emit draftGrew(kind, path);
}

void AiDrafts::markStopping(AiKind kind, const QString &path)
{
    const auto found = drafts(kind).find(path);
    if (found == drafts(kind).end() || found->stopping)
        return;
    found->stopping = true;
    emit draftGrew(kind, path);
}

QString AiDrafts::noticeKey(AiKind kind, const QString &path, const QString &languageCode)
{
    return kind == AiKind::summary ? QStringLiteral("summary:") + path
                                   : QStringLiteral("translation:%1:%2").arg(languageCode, path);
}

AiNotice AiDrafts::notice(AiKind kind, const QString &path, const QString &languageCode) const
{
    return _notices.value(noticeKey(kind, path, languageCode));
}

void AiDrafts::setNotice(AiKind kind, const QString &path, const QString &languageCode, const AiNotice &notice)
{
    if (notice.text.isEmpty())
        _notices.remove(noticeKey(kind, path, languageCode));
    else
        _notices.insert(noticeKey(kind, path, languageCode), notice);
}

std::optional<AiDraft> AiDrafts::finish(AiKind kind, const QString &path)
{
    const auto found = drafts(kind).find(path);
    if (found == drafts(kind).end())
        return std::nullopt;
    AiDraft done = *found;
    drafts(kind).erase(found);
    emit draftsChanged(kind, path);
    return done;
}

} // namespace quenlith::review
