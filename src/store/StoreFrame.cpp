#include "StoreFrame.h"

#include <QStringDecoder>

#include <zlib.h>

namespace quenlith::StoreFrame {

namespace {

void appendU32(QByteArray &out, std::uint32_t v)
{
    const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                           char((v >> 24) & 0xff)};
    out.append(bytes, 4);
}

QByteArray finish(QByteArray frame)
{
    // The length field was reserved as four zero bytes; fill it, then checksum.
    const std::uint32_t length = std::uint32_t(frame.size()) + 4;
    for (int i = 0; i < 4; ++i)
        frame[i] = char((length >> (8 * i)) & 0xff);
    appendU32(frame, crc32(frame.constData(), std::size_t(frame.size())));
    return frame;
}

QByteArray header(const QByteArray &keyUtf8)
{
    QByteArray frame(4, '\0');
    frame.append(char(kTextKey));
    frame.append(char(std::uint8_t(keyUtf8.size())));
    frame.append(keyUtf8);
    return frame;
}

} // namespace

std::uint32_t crc32(const char *data, std::size_t size)
{
    return std::uint32_t(::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data),
                                 uInt(size)));
}

std::uint32_t readU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
           (std::uint32_t(u[3]) << 24);
}

std::optional<QString> decodeText(const char *data, qsizetype size, bool strict)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(data, size));
    if (strict && decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray encodePut(const QByteArray &keyUtf8, const QByteArray &valueUtf8)
{
    QByteArray frame = header(keyUtf8);
    frame.append(char(kTextValue));
    appendU32(frame, std::uint32_t(valueUtf8.size()));
    frame.append(valueUtf8);
    return finish(std::move(frame));
}

QByteArray encodeDeletion(const QByteArray &keyUtf8)
{
    return finish(header(keyUtf8));
}

} // namespace quenlith::StoreFrame
