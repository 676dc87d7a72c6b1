#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace quenlith {

// Where a live key's current frame lies in the store file. The value is not
// kept in memory: it is read from the file when asked for.
struct StoreEntry {
    qint64 position = 0;
    std::uint32_t length = 0;
    std::uint8_t keyBytes = 0;

    // Offset and size of the value inside the file (a put frame's value part).
    qint64 valueOffset() const { return position + 11 + keyBytes; }
    qint64 valueSize() const { return qint64(length) - 15 - keyBytes; }
    bool hasValue() const { return valueSize() >= 0; }
};

// Bytes that cannot be read as frames and are not an incomplete last write:
// followed by intact frames, or a frame at the end whose length is whole but
// whose checksum or layout does not check out.
struct DamagedRange {
    qint64 offset = 0;
    qint64 length = 0;
    QString reason;
};

// What a pass over a store file found, without changing the file.
struct StoreScan {
    std::map<QString, StoreEntry> textKeys;          // ascending code-unit order
    std::map<std::uint32_t, StoreEntry> integerKeys; // never written by this program, kept intact
    qint64 framesRead = 0;
    qint64 obsoleteFrames = 0;
    qint64 fileSize = 0;
    std::vector<DamagedRange> damage; // skipped to the next intact frame, or to the end
    qint64 validEnd = 0;              // end of the last intact frame
    qint64 tornTailBytes = 0;         // from validEnd on: the start of a frame cut short
    QString tornTailReason;           // why those bytes were not read

    // An incomplete last frame with nothing readable after it (a write cut short).
    bool hasTornTail() const { return tornTailBytes > 0; }
    // Unreadable bytes that a write cut short cannot explain.
    bool hasDamage() const { return !damage.empty(); }
    qint64 damagedBytes() const;
    QString describeDamage() const;
};

// Reads the store file behind `fd` in large blocks, checking every frame's
// checksum and decoding keys only. Unreadable bytes are skipped up to the next
// position where a frame's length, layout and checksum check out. Throws
// StoreFormatError for a checksummed frame this program cannot read, and
// Failure when the file cannot be read.
StoreScan scanStoreFile(int fd);

} // namespace quenlith
