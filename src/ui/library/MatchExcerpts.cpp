#include "ui/library/MatchExcerpts.h"

#include "services/records/Records.h"
#include "services/export/TranscriptTexts.h"
#include "services/records/TranscriptRecords.h"
#include "ui/library/LibraryState.h"

namespace quenlith::library {

MatchExcerpts::MatchExcerpts(const LibraryState &library, const Records &records)
    : _library(library), _records(records)
{
}

std::optional<TranscriptExcerpt> MatchExcerpts::of(const QString &path, const QString &fileKey) const
{
    if (!_library.textMatches().contains(fileKey))
        return std::nullopt;
    if (_query != _library.textMatchQuery()) {
        _query = _library.textMatchQuery();
        _excerpts.clear();
    }
    if (const auto known = _excerpts.constFind(path); known != _excerpts.cend())
        return *known;
    // Lines with their speakers' names, which the search also finds.
    const std::optional<QString> stored = _records.transcripts().get(path);
    const std::optional<QString> transcript = stored ? std::optional(TranscriptTexts(_records).withSpeakers(path, *stored)) : std::nullopt;
    const std::optional<TranscriptExcerpt> excerpt =
        transcript ? TranscriptExcerpt::find(*transcript, _query) : std::nullopt;
    return *_excerpts.insert(path, excerpt);
}

} // namespace quenlith::library
