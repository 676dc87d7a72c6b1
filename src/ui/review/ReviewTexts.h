#pragma once

#include "AiDrafts.h"

#include <QString>
#include <optional>

namespace quenlith {
class Records;
class TranscriptionService;
} // namespace quenlith

namespace quenlith::review {

// The texts the review pane shows for a file: its transcript (the service's
// copy, else the store), and its summary and translation (in the current
// language): a draft being written, else the stored one. Reads only; an
// unreadable record counts as absent (logged).
class ReviewTexts {
public:
    ReviewTexts(const TranscriptionService &service, const Records &records, const AiDrafts &drafts);

    // None when there is none, it is empty, or it cannot be read.
    std::optional<QString> transcript(const QString &path) const;
    QString summary(const QString &path) const;
    QString translation(const QString &path) const;
    QString storedSummary(const QString &path) const;
    QString storedTranslation(const QString &path) const;
    // The draft a tab of this file shows while it is written: a translation's
    // only when it is in the current language.
    std::optional<AiDraft> shownDraft(AiKind kind, const QString &path) const;
    QString currentLanguage() const;

private:
    const TranscriptionService &_service;
    const Records &_records;
    const AiDrafts &_drafts;
};

} // namespace quenlith::review
