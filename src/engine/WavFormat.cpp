#include "WavFormat.h"

#include <QFile>

namespace quenlith {

bool isEngineReadyWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    auto u16 = [](const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); };
    auto u32 = [&](const QByteArray &b, int at) { return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16); };
    while (true) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        const quint32 size = u32(chunk, 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = file.read(size);
            return fmt.size() >= 16 && u16(fmt, 0) == 1 && u16(fmt, 2) == 1 && u32(fmt, 4) == 16000 &&
                   u16(fmt, 14) == 16;
        }
        if (!file.seek(file.pos() + size + (size & 1)))
            return false;
    }
}

} // namespace quenlith
