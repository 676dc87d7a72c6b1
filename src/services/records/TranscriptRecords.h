#pragma once

#include "RecordBox.h"

#include <QString>
#include <optional>

namespace quenlith {

class StoreRegistry;

// Transcripts by media path, and the lines that incremental formatting
// gathers before the transcript is complete.
class TranscriptRecords {
public:
    explicit TranscriptRecords(StoreRegistry &stores);

    bool isOpen() const { return _box.isOpen(); }
    // Throws RecordsUnavailableError when the transcripts cannot be read.
    void requireOpen() const { _box.requireOpen(); }
    // No record at all (nor when closed).
    bool isEmpty() const { return _box.isEmpty(); }

    std::optional<QString> get(const QString &path) const;
    // Stored, even when empty: the list's "transcribed" mark.
    bool exists(const QString &path) const;
    // Stored and not empty.
    bool hasText(const QString &path) const;
    void put(const QString &path, const QString &text);

    std::optional<QString> tempSegments(const QString &path) const;
    void appendTempSegments(const QString &path, const QString &lines);
    void removeTempSegments(const QString &path);

private:
    RecordBox _box;
};

} // namespace quenlith
