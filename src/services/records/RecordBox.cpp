#include "RecordBox.h"

#include "RecordsErrors.h"
#include "core/DiagnosticLog.h"
#include "store/RecordStore.h"
#include "store/StoreRegistry.h"

namespace quenlith {

RecordBox::RecordBox(StoreRegistry &stores, QString name)
    : _find([&stores, name] { return stores.find(name); }), _name(std::move(name))
{
}

RecordBox::RecordBox(RecordStore &store, QString name) : _find([&store] { return &store; }), _name(std::move(name)) {}

RecordStore *RecordBox::store() const
{
    return _find();
}

void RecordBox::requireOpen() const
{
    writable();
}

RecordStore &RecordBox::writable() const
{
    if (RecordStore *open = store())
        return *open;
    logLine(QStringLiteral("⚠️ WARNING: %1 box is not open! Attempting recovery...").arg(_name));
    const RecordsUnavailableError error(QStringLiteral("Box \"%1\" is not open. This should not happen if "
                                                       "initialization succeeded. Please restart the app.")
                                            .arg(_name));
    logLine(QStringLiteral("❌ Error accessing %1 box synchronously: %2").arg(_name, error.message()));
    throw error;
}

void RecordBox::reportOnce(const QString &key, const QString &reason) const
{
    // Painting code reads the same record again and again: one line is enough.
    if (_reported.contains(key + reason))
        return;
    _reported.insert(key + reason);
    logLine(QStringLiteral("⚠️ Could not read %1 from the %2 box: %3").arg(key, _name, reason));
}

std::optional<QString> RecordBox::read(const QString &key) const
{
    const RecordStore *open = store();
    if (!open)
        return std::nullopt;
    try {
        return open->get(key);
    } catch (const std::exception &error) {
        reportOnce(key, describe(error));
        return std::nullopt;
    }
}

bool RecordBox::contains(const QString &key) const
{
    const RecordStore *open = store();
    return open && open->containsKey(key);
}

bool RecordBox::holdsText(const QString &key) const
{
    const RecordStore *open = store();
    return open && open->valueSize(key).value_or(0) > 0;
}

std::optional<std::uint32_t> RecordBox::checksum(const QString &key) const
{
    const RecordStore *open = store();
    if (!open)
        return std::nullopt;
    try {
        return open->valueChecksum(key);
    } catch (const std::exception &error) {
        reportOnce(key, describe(error));
        return std::nullopt;
    }
}

QHash<QString, std::uint32_t> RecordBox::checksums(const std::function<bool(const QString &key)> &accept) const
{
    QHash<QString, std::uint32_t> found;
    const RecordStore *open = store();
    if (!open)
        return found;
    for (const QString &key : open->keys()) {
        if (!accept(key))
            continue;
        try {
            if (const auto checksum = open->valueChecksum(key))
                found.insert(key, *checksum);
        } catch (const std::exception &error) {
            reportOnce(key, describe(error));
        }
    }
    return found;
}

QStringList RecordBox::keysWithPrefix(const QString &prefix) const
{
    const RecordStore *open = store();
    return open ? open->keysWithPrefix(prefix) : QStringList();
}

QStringList RecordBox::keysWithSuffix(const QString &suffix) const
{
    QStringList found;
    if (const RecordStore *open = store())
        for (const QString &key : open->keys())
            if (key.endsWith(suffix))
                found << key;
    return found;
}

bool RecordBox::isEmpty() const
{
    const RecordStore *open = store();
    return !open || open->isEmpty();
}

template <typename Write>
void RecordBox::write(Write write)
{
    RecordStore &open = writable();
    try {
        write(open);
    } catch (const RecordsError &) {
        throw;
    } catch (const std::exception &error) {
        throw RecordWriteError(describe(error));
    }
}

void RecordBox::put(const QString &key, const QString &value)
{
    write([&](RecordStore &open) { open.put(key, value); });
}

void RecordBox::append(const QString &key, const QString &text)
{
    write([&](RecordStore &open) { open.put(key, open.get(key).value_or(QString()) + text); });
}

void RecordBox::putAll(const QList<std::pair<QString, QString>> &entries)
{
    write([&](RecordStore &open) { open.putAll(entries); });
}

void RecordBox::remove(const QStringList &keys)
{
    write([&](RecordStore &open) { open.removeAll(keys); });
}

} // namespace quenlith
