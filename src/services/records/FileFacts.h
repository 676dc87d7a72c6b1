#pragma once

#include "RecordBox.h"

#include <QString>
#include <optional>

namespace quenlith {

class RecordStore;
class StoreRegistry;

// A stored duration record and what it was measured from.
struct StoredDuration {
    std::optional<double> seconds; // none when the stored text is not a number above 0
    std::optional<QString> source; // none when measured before sources were kept
};

// Facts about a media file by its path: its duration with what it was
// measured from (size and modification time, "<bytes>:<ms since the
// epoch>"), and the language its transcript was made in.
class FileFacts {
public:
    explicit FileFacts(StoreRegistry &stores);
    // Over the file_metadata store alone, held by the caller.
    explicit FileFacts(RecordStore &metadata);

    bool isOpen() const { return _box.isOpen(); }

    // Present when a duration record exists, usable or not.
    std::optional<StoredDuration> storedDuration(const QString &path) const;
    // A usable stored duration: a number above 0.
    std::optional<double> duration(const QString &path) const;
    void putDuration(const QString &path, double seconds, const QString &source);
    void putDurationSource(const QString &path, const QString &source);
    void forgetDuration(const QString &path);

    // The transcript's language: one of the thirteen codes ("en" for any other
    // stored code); none when none is stored.
    std::optional<QString> language(const QString &path) const;
    void putLanguage(const QString &path, const QString &language);

    // Whether the stored transcript was corrected by hand since the engine
    // wrote it (a new transcription would replace the corrections).
    bool isCorrected(const QString &path) const;
    void setCorrected(const QString &path, bool corrected);

    // A stored text as a duration: a finite number above 0, else none.
    static std::optional<double> usableDuration(const QString &text);
    // The stored form: the shortest decimal that reads back as the same
    // number, always with a fractional part ("60.0", "1234.5").
    static QString durationText(double seconds);

private:
    RecordBox _box;
};

} // namespace quenlith
