#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

namespace quenlith {

// Where a live key's current frame lies in the store file.
struct StoreEntry {
    QString value;
    qint64 position = 0;
    std::uint32_t length = 0;
};

// What a pass over a store file found, without changing the file.
struct StoreScan {
    std::map<QString, StoreEntry> textKeys;        // ascending code-unit order
    std::map<std::uint32_t, StoreEntry> integerKeys; // never written by this program, kept intact
    qint64 framesRead = 0;
    qint64 obsoleteFrames = 0;
    qint64 validEnd = 0;   // offset where reading stopped
    qint64 fileSize = 0;
    QString damage;        // why reading stopped before the end; empty when the file is clean

    bool hasDamagedTail() const { return validEnd < fileSize; }
};

// Reads frames from offset 0 until the data ends or a frame is damaged (short,
// impossible length, wrong checksum). Fails with a message for a frame whose
// checksum is right but whose key kind, value tag or key bytes cannot be read.
StoreScan scanStoreBytes(const QByteArray &bytes);

} // namespace quenlith
