#pragma once

#include "RecordBox.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace quenlith {

class StoreRegistry;

// Transcripts by media path, and the lines that incremental formatting
// gathers before the transcript is complete. Announces every transcript it
// stores, so that what is derived from them (the library's search) follows.
class TranscriptRecords : public QObject {
    Q_OBJECT
public:
    explicit TranscriptRecords(StoreRegistry &stores, QObject *parent = nullptr);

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

    // Every stored transcript by file key (see FileKey.h), with a checksum
    // that changes whenever its text does. Empty when closed.
    QHash<QString, std::uint32_t> versions() const;
    std::optional<std::uint32_t> versionOf(const QString &fileKey) const;
    // A transcript by its file key.
    std::optional<QString> getByKey(const QString &fileKey) const;

    std::optional<QString> tempSegments(const QString &path) const;
    void appendTempSegments(const QString &path, const QString &lines);
    void removeTempSegments(const QString &path);

signals:
    // A transcript was stored (a new one or a change).
    void transcriptStored(const QString &path);

private:
    RecordBox _box;
};

} // namespace quenlith
