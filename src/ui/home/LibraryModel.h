#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

namespace quenlith {

struct VideoFile;

namespace home {

class HomePageState;

// The transcription queue as a tree one level deep: the files that lie
// directly in the project's root folder (every file, without a root folder)
// as top-level rows, followed by one row per first-level subfolder whose
// children are that subfolder's files. Rows follow the service's queue
// announcements: entries are inserted as they are found and one entry's
// change updates its row only.
class LibraryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind
        PathRole,                    // the media path (file rows)
        EntryRole,                   // VideoFile * (file rows)
        SubfolderRole,               // the group's name (group rows)
        SortNameRole,                // lower-cased file name
        DurationRole,                // seconds, or invalid
        SearchTextRole,              // name, relative path and subfolder, lower-cased and joined
        RelativePathRole,
        TranscribedRole,             // bool
        SummarizedRole,              // bool
        TranslatedRole,              // bool
        StatusRole,                  // TranscriptionStatus as int
        ProgressRole,                // 0..1
    };
    enum class Kind { File, Group };

    explicit LibraryModel(HomePageState &state, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a media path, or an invalid index.
    QModelIndex indexOfPath(const QString &path) const;
    // Every row whose marks may have changed (a stored summary, a language switch).
    void refreshMarks();

private:
    struct FileRow {
        std::shared_ptr<VideoFile> entry;
        QString fileKey;
        QString sortName;
        QString relativePath;
        QString searchText;
    };
    struct Group {
        QString name;
        QList<FileRow> files;
    };

    void reset();
    void append(const QList<std::shared_ptr<VideoFile>> &entries);
    void remove(const QString &path);
    void entryChanged(const std::shared_ptr<VideoFile> &entry);
    void reindex();
    const FileRow *fileAt(const QModelIndex &index) const;
    QVariant fileData(const FileRow &row, int role) const;
    QVariant checkState(const QModelIndex &index) const;

    HomePageState &_state;
    QList<FileRow> _rootFiles;
    QList<Group> _groups;
    QHash<QString, int> _groupOfName;
    // Where each path lies: group index (-1 for the root files) and row.
    QHash<QString, std::pair<int, int>> _rowOfPath;
};

} // namespace home
} // namespace quenlith
