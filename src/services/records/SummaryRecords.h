#pragma once

#include "RecordBox.h"

#include <QString>
#include <optional>

namespace quenlith {

class StoreRegistry;

// Summaries by media path, with the language each was written in.
class SummaryRecords {
public:
    explicit SummaryRecords(StoreRegistry &stores);

    bool isOpen() const { return _summaries.isOpen(); }
    void requireOpen() const { _summaries.requireOpen(); }

    std::optional<QString> get(const QString &path) const;
    // Stored and not empty: the list's "summarized" mark.
    bool hasText(const QString &path) const;
    // The summary's language: one of the thirteen codes ("en" for any other
    // stored code); none when no language is stored.
    std::optional<QString> language(const QString &path) const;

    // A new summary in `language` (stored as "en" unless one of the thirteen).
    void put(const QString &path, const QString &text, const QString &language);
    // An edited summary: its language stays.
    void putText(const QString &path, const QString &text);

private:
    RecordBox _summaries;
    RecordBox _facts;
};

} // namespace quenlith
