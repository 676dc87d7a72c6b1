#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace quenlith {

class RecordStore;
class StoreRegistry;

// One named store as the typed records see it: reads never throw (a store
// that is closed holds nothing; a record that cannot be read is none, logged
// once), writes throw RecordsUnavailableError or RecordWriteError.
// Only the records layer uses this.
class RecordBox {
public:
    RecordBox(StoreRegistry &stores, QString name);
    // Over one store held by the caller.
    RecordBox(RecordStore &store, QString name);

    const QString &name() const { return _name; }
    bool isOpen() const { return store() != nullptr; }
    // Throws RecordsUnavailableError when the store is not open.
    void requireOpen() const;

    std::optional<QString> read(const QString &key) const;
    // Adds `text` to the end of the record. Unlike read(), a record that
    // cannot be read fails the append: it is never replaced by `text` alone.
    void append(const QString &key, const QString &text);
    bool contains(const QString &key) const;
    // Present with a value that is not empty (known without reading it).
    bool holdsText(const QString &key) const;
    // The checksum of `key`'s value (see RecordStore::valueChecksum); none
    // when absent, closed or unreadable (logged once).
    std::optional<std::uint32_t> checksum(const QString &key) const;
    // Each key with its value's checksum (see RecordStore::valueChecksum);
    // `accept` picks the keys. Empty when closed; a key whose checksum cannot
    // be read is left out (logged once).
    QHash<QString, std::uint32_t> checksums(const std::function<bool(const QString &key)> &accept) const;
    // Ascending; empty when closed.
    QStringList keysWithPrefix(const QString &prefix) const;
    QStringList keysWithSuffix(const QString &suffix) const;
    bool isEmpty() const;

    void put(const QString &key, const QString &value);
    void putAll(const QList<std::pair<QString, QString>> &entries);
    // Keys that are absent are passed over; nothing is written for them.
    void remove(const QStringList &keys);

private:
    RecordStore *store() const;
    RecordStore &writable() const;
    template <typename Write>
    void write(Write write);
    void reportOnce(const QString &key, const QString &reason) const;

    std::function<RecordStore *()> _find;
    QString _name;
    mutable QSet<QString> _reported;
};

} // namespace quenlith
