#pragma once

#include "core/TranscriptExcerpt.h"

#include <QHash>
#include <QString>
#include <optional>

namespace quenlith {
class Records;
}

namespace quenlith::library {

class LibraryState;

// The excerpts that the cards of text matches show: made from the stored
// transcript when a card first asks, kept for the search they answer.
class MatchExcerpts {
public:
    MatchExcerpts(const LibraryState &library, const Records &records);

    // The excerpt of a file whose transcript matched the latest answered
    // search; none for any other file.
    std::optional<TranscriptExcerpt> of(const QString &path, const QString &fileKey) const;
    // Its transcript changed.
    void forget(const QString &path) { _excerpts.remove(path); }

private:
    const LibraryState &_library;
    const Records &_records;
    mutable QString _query;
    mutable QHash<QString, std::optional<TranscriptExcerpt>> _excerpts;
};

} // namespace quenlith::library
