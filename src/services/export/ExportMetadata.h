#pragma once

#include <QByteArray>
#include <QString>

namespace quenlith {

class Records;

// "metadata.json" of an export folder: the file key, the stored duration and
// which records the file has, as a JSON object with two-blank indents and its
// keys in a fixed order.
class ExportMetadata {
public:
    explicit ExportMetadata(const Records &records) : _records(records) {}

    // A record that cannot be read counts as missing.
    QByteArray forFile(const QString &path) const;

private:
    const Records &_records;
};

} // namespace quenlith
