#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace quenlith {

// Encoding of the frames of a store file. All numbers are unsigned little-endian.
//   put:      length(4) kind=1(1) n(1) key(n) tag=4(1) m(4) value(m) crc32(4)
//   deletion: length(4) kind=1(1) n(1) key(n) crc32(4)
// The CRC (zlib's CRC-32) covers every byte before it.
namespace StoreFrame {

inline constexpr std::uint8_t kTextKey = 1;
inline constexpr std::uint8_t kIntegerKey = 0;
inline constexpr std::uint8_t kTextValue = 4;
inline constexpr std::uint8_t kNoValue = 0;
inline constexpr int kMaxKeyBytes = 255;

QByteArray encodePut(const QByteArray &keyUtf8, const QByteArray &valueUtf8);
QByteArray encodeDeletion(const QByteArray &keyUtf8);
std::uint32_t crc32(const char *data, std::size_t size);
std::uint32_t readU32(const char *p);

// UTF-8 to text, keeping a leading U+FEFF (a byte-order mark is data here).
// Strict decoding gives none for invalid bytes; lenient decoding replaces them.
std::optional<QString> decodeText(const char *data, qsizetype size, bool strict);

} // namespace StoreFrame
} // namespace quenlith
