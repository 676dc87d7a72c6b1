#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

// The entries of one folder, read with the system's own calls, so that a
// folder that cannot be read says why and a name that is not valid UTF-8
// (which no QString path could open again) is told apart from the others.
struct FolderListing {
    struct Undecodable {
        QString name; // as shown, with replacement characters
        bool folder = false;
    };
    QStringList paths;                   // full paths of the entries, by name (case ignored)
    QList<Undecodable> undecodableNames; // entries whose names are not valid UTF-8
    std::optional<QString> error; // why the folder could not be read

    static FolderListing read(const QString &folder);
};

} // namespace quenlith
