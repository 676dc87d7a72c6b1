#pragma once

namespace quenlith {

// The kinds of records, one store each. Transcripts include the bookkeeping of
// chunked runs, which lives beside them.
enum class RecordKind {
    Transcripts,
    Summaries,
    Translations,
    FileFacts,
    Settings,
};

} // namespace quenlith
