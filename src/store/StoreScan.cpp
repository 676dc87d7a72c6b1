#include "StoreScan.h"

#include "StoreErrors.h"
#include "StoreFrame.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quenlith {

namespace {

using namespace StoreFrame;

// Large sequential reads: the scan's cost is one pass of reading and CRC-32.
constexpr qint64 kBlockBytes = qint64(4) << 20;

// A window onto the file, refilled block by block as the scan moves forward.
class BlockReader {
public:
    BlockReader(int fd, qint64 size) : _fd(fd), _size(size) {}

    // The `count` bytes at `offset`, or nullptr when they lie past the end.
    const char *at(qint64 offset, qint64 count)
    {
        if (offset < 0 || count < 0 || offset + count > _size)
            return nullptr;
        if (offset >= _start && offset + count <= _start + _buffer.size())
            return _buffer.constData() + (offset - _start);
        const qint64 want = std::min(std::max(count, kBlockBytes), _size - offset);
        _buffer.resize(want);
        qint64 done = 0;
        while (done < want) {
            const ssize_t got = ::pread(_fd, _buffer.data() + done, size_t(want - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(QStringLiteral("Cannot read store file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (got == 0)
                throw Failure(QStringLiteral("Store file became shorter while it was read"));
            done += got;
        }
        _start = offset;
        return _buffer.constData();
    }

private:
    int _fd;
    qint64 _size;
    QByteArray _buffer;
    qint64 _start = 0;
};

// Whether the header at `head` fits a frame of `length` bytes as this
// program writes them, as far as the `available` bytes reach: everything but
// the checksum. With the whole frame available it picks the candidates when
// looking for the next intact frame after damaged bytes; with fewer it tells
// the start of a write cut short from bytes that were never a frame.
bool headerFits(const char *head, std::uint32_t length, qint64 available)
{
    if (length < 10)
        return false;
    if (available < 5)
        return true;
    const auto kind = std::uint8_t(head[4]);
    if (kind != kTextKey && kind != kIntegerKey)
        return false;
    if (available < 6)
        return true;
    const auto keyLength = std::uint8_t(head[5]);
    if (length == 10u + keyLength)
        return true; // a deletion
    if (length < 11u + keyLength)
        return false;
    if (available < 7 + keyLength)
        return true;
    const auto tag = std::uint8_t(head[6 + keyLength]);
    if (tag == kNoValue)
        return length == 11u + keyLength;
    if (tag != kTextValue || length < 15u + keyLength)
        return false;
    if (available < 11 + keyLength)
        return true;
    return 15u + keyLength + readU32(head + 7 + keyLength) == length;
}

// The most header bytes headerFits() reads.
constexpr qint64 kHeaderBytes = 11 + 255;

class Scanner {
public:
    Scanner(int fd, qint64 size) : _reader(fd, size), _size(size) { _scan.fileSize = size; }

    StoreScan run()
    {
        qint64 offset = 0;
        while (offset < _size) {
            QString why;
            const qint64 next = readFrame(offset, why);
            if (next > offset) {
                offset = next;
                _scan.validEnd = offset;
                continue;
            }
            const qint64 resumed = findNextFrame(offset + 1);
            if (resumed < 0) {
                if (isCutShort(offset)) {
                    _scan.tornTailBytes = _size - offset;
                    _scan.tornTailReason = QStringLiteral("%1 at offset %2").arg(why).arg(offset);
                } else {
                    _scan.damage.push_back({offset, _size - offset, why});
                }
                break;
            }
            _scan.damage.push_back({offset, resumed - offset, why});
            offset = resumed;
        }
        return std::move(_scan);
    }

private:
    // Reads the frame at `offset` into the index and returns the offset after
    // it; returns `offset` itself with `why` set when the bytes there are not
    // an intact frame.
    qint64 readFrame(qint64 offset, QString &why)
    {
        const qint64 left = _size - offset;
        if (left < 4) {
            why = QStringLiteral("%1 stray byte(s)").arg(left);
            return offset;
        }
        const std::uint32_t length = readU32(_reader.at(offset, 4));
        if (length < 8) {
            why = QStringLiteral("impossible frame length %1").arg(length);
            return offset;
        }
        if (qint64(length) > left) {
            why = QStringLiteral("a frame length of %1 bytes runs past the end of the file").arg(length);
            return offset;
        }
        const char *frame = _reader.at(offset, length);
        if (crc32(frame, length - 4) != readU32(frame + length - 4)) {
            why = QStringLiteral("checksum mismatch");
            return offset;
        }
        index(frame, length, offset);
        return offset + length;
    }

    // Whether the bytes from `offset` to the end are the start of one frame
    // whose write was cut short: a part of its length field, or a header that
    // fits and a length that runs past the end. A whole frame that does not
    // check out is damage, and so are bytes that were never a frame.
    bool isCutShort(qint64 offset)
    {
        const qint64 left = _size - offset;
        if (left < 4)
            return true;
        const char *head = _reader.at(offset, std::min(left, kHeaderBytes));
        const std::uint32_t length = readU32(head);
        return qint64(length) > left && headerFits(head, length, left);
    }

    // The first offset from `from` on where an intact frame starts, or -1.
    qint64 findNextFrame(qint64 from)
    {
        for (qint64 offset = from; _size - offset >= 10; ++offset) {
            const char *head = _reader.at(offset, std::min(_size - offset, kHeaderBytes));
            const std::uint32_t length = readU32(head);
            if (qint64(length) > _size - offset || !headerFits(head, length, length))
                continue;
            const char *frame = _reader.at(offset, length);
            if (crc32(frame, length - 4) != readU32(frame + length - 4))
                continue;
            if (std::uint8_t(frame[4]) == kTextKey && !decodeText(frame + 6, std::uint8_t(frame[5]), true))
                continue;
            return offset;
        }
        return -1;
    }

    [[noreturn]] void foreign(const QString &why, qint64 offset)
    {
        throw StoreFormatError(QStringLiteral("%1 at offset %2").arg(why).arg(offset));
    }

    // Applies a frame whose checksum is right; its layout must be one this
    // program writes or knows.
    void index(const char *frame, std::uint32_t length, qint64 offset)
    {
        const qint64 bodyEnd = qint64(length) - 4;
        if (bodyEnd < 6)
            foreign(QStringLiteral("frame too short for a key"), offset);
        const auto kind = std::uint8_t(frame[4]);
        const auto keyLength = std::uint8_t(frame[5]);
        if (kind != kTextKey && kind != kIntegerKey)
            foreign(QStringLiteral("unknown key kind %1").arg(kind), offset);
        const qint64 afterKey = 6 + qint64(keyLength);
        if (afterKey > bodyEnd)
            foreign(QStringLiteral("key runs past the frame"), offset);
        const bool deletion = afterKey == bodyEnd;
        if (!deletion) {
            const auto tag = std::uint8_t(frame[afterKey]);
            if (tag == kTextValue) {
                if (afterKey + 5 > bodyEnd || afterKey + 5 + qint64(readU32(frame + afterKey + 1)) != bodyEnd)
                    foreign(QStringLiteral("value length does not match the frame"), offset);
            } else if (tag == kNoValue) {
                if (afterKey + 1 != bodyEnd)
                    foreign(QStringLiteral("bytes after a value-less put"), offset);
            } else {
                foreign(QStringLiteral("unsupported value tag %1").arg(tag), offset);
            }
        }
        const StoreEntry entry{offset, length, keyLength};
        auto apply = [&](auto &map, const auto &key) {
            const auto found = map.find(key);
            if (found != map.end())
                ++_scan.obsoleteFrames;
            if (!deletion)
                map.insert_or_assign(key, entry);
            else if (found != map.end())
                map.erase(found);
        };
        if (kind == kTextKey) {
            const std::optional<QString> key = decodeText(frame + 6, keyLength, true);
            if (!key)
                foreign(QStringLiteral("key bytes are not valid UTF-8"), offset);
            apply(_scan.textKeys, *key);
        } else {
            if (keyLength != 4)
                foreign(QStringLiteral("integer key of %1 bytes").arg(keyLength), offset);
            apply(_scan.integerKeys, readU32(frame + 6));
        }
        ++_scan.framesRead;
    }

    BlockReader _reader;
    qint64 _size;
    StoreScan _scan;
};

} // namespace

qint64 StoreScan::damagedBytes() const
{
    qint64 total = 0;
    for (const DamagedRange &range : damage)
        total += range.length;
    return total;
}

QString StoreScan::describeDamage() const
{
    QStringList parts;
    for (const DamagedRange &range : damage)
        parts << QStringLiteral("%1 byte(s) at offset %2 (%3)").arg(range.length).arg(range.offset).arg(range.reason);
    return parts.join(QStringLiteral(", "));
}

StoreScan scanStoreFile(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw Failure(QStringLiteral("Cannot read store file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return Scanner(fd, qint64(info.st_size)).run();
}

} // namespace quenlith
