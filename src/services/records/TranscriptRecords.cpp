#include "TranscriptRecords.h"

#include "RecordKeys.h"
#include "StoreNames.h"
#include "core/FileKey.h"

namespace quenlith {

TranscriptRecords::TranscriptRecords(StoreRegistry &stores, QObject *parent)
    : QObject(parent), _box(stores, StoreNames::kTranscriptions)
{
}

std::optional<QString> TranscriptRecords::get(const QString &path) const
{
    return _box.read(getFileKey(path));
}

bool TranscriptRecords::exists(const QString &path) const
{
    return _box.contains(getFileKey(path));
}

bool TranscriptRecords::hasText(const QString &path) const
{
    return _box.holdsText(getFileKey(path));
}

void TranscriptRecords::put(const QString &path, const QString &text)
{
    _box.put(getFileKey(path), text);
    emit transcriptStored(path);
}

QHash<QString, std::uint32_t> TranscriptRecords::versions() const
{
    // The same store keeps the bookkeeping of chunked runs under the file key
    // followed by a suffix: a transcript's key is the file key alone.
    return _box.checksums([](const QString &key) { return isFileKey(key); });
}

std::optional<std::uint32_t> TranscriptRecords::versionOf(const QString &fileKey) const
{
    return _box.checksum(fileKey);
}

std::optional<QString> TranscriptRecords::getByKey(const QString &fileKey) const
{
    return _box.read(fileKey);
}

std::optional<QString> TranscriptRecords::tempSegments(const QString &path) const
{
    return _box.read(getFileKey(path) + RecordKeys::kTempSegments);
}

void TranscriptRecords::appendTempSegments(const QString &path, const QString &lines)
{
    _box.append(getFileKey(path) + RecordKeys::kTempSegments, lines);
}

void TranscriptRecords::removeTempSegments(const QString &path)
{
    _box.remove({getFileKey(path) + RecordKeys::kTempSegments});
}

} // namespace quenlith
