#include "StoreScan.h"

#include "StoreFrame.h"
#include "core/Failure.h"

#include <QStringDecoder>

namespace quenlith {

namespace {

std::optional<QString> decodeStrictUtf8(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

StoreScan scanStoreBytes(const QByteArray &bytes)
{
    using namespace StoreFrame;
    StoreScan scan;
    scan.fileSize = bytes.size();
    const char *data = bytes.constData();
    qint64 offset = 0;

    auto stop = [&](const QString &why) {
        scan.damage = QStringLiteral("%1 at offset %2").arg(why).arg(offset);
    };

    while (true) {
        const qint64 left = scan.fileSize - offset;
        if (left == 0)
            break;
        if (left < 4) {
            stop(QStringLiteral("%1 stray byte(s)").arg(left));
            break;
        }
        const std::uint32_t length = readU32(data + offset);
        if (length < 8 || qint64(length) - 4 > left - 4) {
            stop(length < 8 ? QStringLiteral("impossible frame length %1").arg(length)
                            : QStringLiteral("frame of %1 bytes cut short").arg(length));
            break;
        }
        const char *frame = data + offset;
        if (crc32(frame, length - 4) != readU32(frame + length - 4)) {
            stop(QStringLiteral("checksum mismatch"));
            break;
        }
        // Key: kind, length, bytes; then either the checksum (deletion) or a value.
        const qint64 bodyEnd = length - 4;
        if (bodyEnd < 6) {
            stop(QStringLiteral("frame too short for a key"));
            break;
        }
        const auto kind = std::uint8_t(frame[4]);
        const auto keyLength = std::uint8_t(frame[5]);
        if (6 + qint64(keyLength) > bodyEnd) {
            stop(QStringLiteral("key runs past the frame"));
            break;
        }
        if (kind != kTextKey && kind != kIntegerKey)
            throw Failure(QStringLiteral("Unknown key kind %1 at offset %2").arg(kind).arg(offset));

        const char *keyBytes = frame + 6;
        const qint64 afterKey = 6 + keyLength;
        const bool deletion = afterKey == bodyEnd;
        StoreEntry entry{QString(), offset, length};
        if (!deletion) {
            const auto tag = std::uint8_t(frame[afterKey]);
            if (tag == kTextValue) {
                if (afterKey + 5 > bodyEnd || afterKey + 5 + qint64(readU32(frame + afterKey + 1)) != bodyEnd) {
                    stop(QStringLiteral("value length does not match the frame"));
                    break;
                }
                const auto valueLength = qsizetype(readU32(frame + afterKey + 1));
                entry.value = QString::fromUtf8(frame + afterKey + 5, valueLength);
            } else if (tag != kNoValue) {
                throw Failure(QStringLiteral("Unsupported value tag %1 at offset %2").arg(tag).arg(offset));
            }
        }

        auto apply = [&](auto &index, const auto &key) {
            const auto found = index.find(key);
            if (found != index.end())
                ++scan.obsoleteFrames;
            if (deletion) {
                if (found != index.end())
                    index.erase(found);
            } else {
                index[key] = entry;
            }
        };
        if (kind == kTextKey) {
            const auto key = decodeStrictUtf8(keyBytes, keyLength);
            if (!key)
                throw Failure(QStringLiteral("Key bytes are not valid UTF-8 at offset %1").arg(offset));
            apply(scan.textKeys, *key);
        } else {
            if (keyLength != 4)
                throw Failure(QStringLiteral("Integer key of %1 bytes at offset %2").arg(keyLength).arg(offset));
            apply(scan.integerKeys, readU32(keyBytes));
        }
        ++scan.framesRead;
        offset += length;
    }
    scan.validEnd = offset;
    return scan;
}

} // namespace quenlith
