#include "RememberedLibrary.h"

#include "SettingsKeys.h"
#include "StoreNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenlith {

namespace {

QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &item : value.toArray())
        if (item.isString() && !item.toString().isEmpty())
            strings << item.toString();
    return strings;
}

} // namespace

RememberedLibrary::RememberedLibrary(StoreRegistry &stores) : _box(stores, StoreNames::kSettings) {}

RememberedLibrary::Content RememberedLibrary::content() const
{
    Content content;
    const std::optional<QString> stored = _box.read(SettingsKeys::kLibrary);
    if (!stored)
        return content;
    const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
    if (const QString folder = object.value(QStringLiteral("folder")).toString(); !folder.isEmpty())
        content.folder = folder;
    content.files = stringsOf(object.value(QStringLiteral("files")));
    content.removed = stringsOf(object.value(QStringLiteral("removed")));
    return content;
}

void RememberedLibrary::write(const Content &content)
{
    QJsonObject object;
    if (content.folder)
        object.insert(QStringLiteral("folder"), *content.folder);
    object.insert(QStringLiteral("files"), QJsonArray::fromStringList(content.files));
    object.insert(QStringLiteral("removed"), QJsonArray::fromStringList(content.removed));
    _box.put(SettingsKeys::kLibrary, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void RememberedLibrary::rememberFolder(const QString &folder)
{
    write(Content{folder, {}, {}});
}

void RememberedLibrary::rememberFiles(const QStringList &files)
{
    write(Content{std::nullopt, files, {}});
}

void RememberedLibrary::forgetFile(const QString &path)
{
    Content content = this->content();
    if (content.folder) {
        if (content.removed.contains(path))
            return;
        content.removed << path;
    } else {
        if (!content.files.removeAll(path))
            return;
    }
    write(content);
}

void RememberedLibrary::clear()
{
    if (_box.contains(SettingsKeys::kLibrary))
        _box.remove({SettingsKeys::kLibrary});
}

} // namespace quenlith
