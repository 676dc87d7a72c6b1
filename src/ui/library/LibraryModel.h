#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

#include "services/transcription/MediaQueue.h"
#include "ui/library/FileBadges.h"
#include "ui/library/MatchExcerpts.h"

namespace quenlith {

class Records;
class TranscriptionService;
struct VideoFile;

namespace status {
class FileActivity;
}

namespace library {

class LibraryState;

// The transcription queue as a tree one level deep: the files that lie
// directly in the project's root folder (every file, without a root folder)
// as top-level rows, followed by one row per first-level subfolder whose
// children are that subfolder's files. Rows follow the service's queue
// announcements: entries are inserted as they are found and one entry's
// change updates its row only; a tick, a file's activity or a stored result
// changes the rows of the files it concerns.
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
        CardFactsRole,               // CardFacts (file rows)
        AiActivityRole,              // status::AiActivity (file rows)
        OpenedRole,                  // bool: the file open beside the list
        PreparingAudioRole,          // bool: its playback copy is being made
        FileKeyRole,                 // the file's record key (file rows)
        HasTextMatchRole,            // bool: its text holds the search (known without reading it)
        TextMatchRole,               // TranscriptExcerpt where its text holds the search, or invalid
    };
    enum class Kind { File, Group };

    LibraryModel(const TranscriptionService &service, LibraryState &library, const status::FileActivity &activity,
                 const Records &records, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The row of a media path, or an invalid index.
    QModelIndex indexOfPath(const QString &path) const;
    // Every row whose marks may have changed (a language switch).
    void refreshMarks();
    // One file's row changed in these roles.
    void fileChanged(const QString &path, const QList<int> &roles);

private:
    struct FileRow {
        std::shared_ptr<VideoFile> entry;
        QString sortName;
        QString relativePath;
        QString searchText;
        QString fileKey;
    };
    struct Group {
        QString name;
        QList<FileRow> files;
    };

    void reset();
    void append(const QList<std::shared_ptr<VideoFile>> &entries);
    void remove(const QString &path);
    void entryChanged(const std::shared_ptr<VideoFile> &entry, MediaQueue::Change change);
    // Notes where the rows of `list` lie from `first` on (group -1: the root files).
    void indexRows(int group, int first);
    // The rows of these files (by key) changed in these roles: one signal
    // per run of neighbouring rows.
    void keysChanged(const QSet<QString> &fileKeys, const QList<int> &roles);
    const FileRow *fileAt(const QModelIndex &index) const;
    QVariant fileData(const FileRow &row, int role) const;
    CardFacts cardFacts(const FileRow &row) const;
    QVariant checkState(const QModelIndex &index) const;

    const TranscriptionService &_service;
    LibraryState &_library;
    const status::FileActivity &_activity;
    const Records &_records;
    MatchExcerpts _excerpts;
    QList<FileRow> _rootFiles;
    QList<Group> _groups;
    QHash<QString, int> _groupOfName;
    // Where each path lies: group index (-1 for the root files) and row.
    QHash<QString, std::pair<int, int>> _rowOfPath;
};

} // namespace library
} // namespace quenlith
