#pragma once

#include "RecordBox.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

class StoreRegistry;

// What the person last put in the library, so the next start shows it again:
// a folder (with the files of it they removed from the list), or the files
// they added one by one. Kept in the settings store; reading never fails
// (what cannot be read is an empty library), writing throws as RecordBox does.
class RememberedLibrary {
public:
    struct Content {
        std::optional<QString> folder;
        QStringList files;   // when no folder: the files added
        QStringList removed; // in the folder: files taken off the list
        bool isEmpty() const { return !folder && files.isEmpty(); }
    };

    explicit RememberedLibrary(StoreRegistry &stores);

    Content content() const;
    // A folder replaces whatever was remembered.
    void rememberFolder(const QString &folder);
    // Files added one by one replace whatever was remembered.
    void rememberFiles(const QStringList &files);
    // A file taken off the list stays off at the next start.
    void forgetFile(const QString &path);
    void clear();

private:
    void write(const Content &content);

    RecordBox _box;
};

} // namespace quenlith
