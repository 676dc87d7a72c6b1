#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quenlith {

class StoreRegistry;

// "metadata.json" of an export folder: the file key, the stored duration and
// which records the file has, as a JSON object with two-blank indents and its
// keys in a fixed order.
class ExportMetadata {
public:
    explicit ExportMetadata(StoreRegistry &stores) : _stores(stores) {}

    // Reads the stores; a store that cannot be read counts as holding nothing.
    QByteArray forFile(const QString &path) const;

    // The stored duration: none when absent, not a number or not above 0.
    static std::optional<double> parseDuration(const std::optional<QString> &stored);
    // The shortest decimal that reads back as `value`, with at least one
    // decimal ("120.0", "1234.5").
    static QString formatReal(double value);

private:
    bool hasValue(const QString &store, const QString &key) const;
    bool hasValueWithPrefix(const QString &store, const QString &prefix) const;

    StoreRegistry &_stores;
};

} // namespace quenlith
