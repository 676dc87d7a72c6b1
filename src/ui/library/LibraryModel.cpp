#include "ui/library/LibraryModel.h"

#include "ui/library/FileBadges.h"
#include "ui/library/FileListRules.h"
#include "ui/library/LibraryState.h"
#include "ui/status/FileActivity.h"
#include "services/records/Records.h"
#include "services/records/SummaryRecords.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "services/records/TranslationRecords.h"
#include "core/FileKey.h"
#include "services/transcription/TranscriptionService.h"

#include <algorithm>

namespace quenlith::library {

namespace {
// Internal ids: 0 for top-level rows, group index + 1 for a group's files.
constexpr quintptr kTopLevel = 0;
} // namespace

LibraryModel::LibraryModel(const TranscriptionService &service, LibraryState &library, const status::FileActivity &activity,
                           const Records &records, QObject *parent)
    : QAbstractItemModel(parent), _service(service), _library(library), _activity(activity), _records(records),
      _excerpts(library, records)
{
    connect(&service.mediaQueue(), &MediaQueue::queueCleared, this, &LibraryModel::reset);
    connect(&service.mediaQueue(), &MediaQueue::entriesAdded, this, &LibraryModel::append);
    connect(&service.mediaQueue(), &MediaQueue::entryRemoved, this, &LibraryModel::remove);
    connect(&service.mediaQueue(), &MediaQueue::entryChanged, this, &LibraryModel::entryChanged);
    connect(&library, &LibraryState::tickedFilesChanged, this, [this](const QSet<QString> &changed) {
        QSet<int> groups; // their tri-state ticks follow their files'
        for (const QString &path : changed) {
            fileChanged(path, {Qt::CheckStateRole});
            if (const auto found = _rowOfPath.constFind(path); found != _rowOfPath.cend() && found->first >= 0)
                groups.insert(found->first);
        }
        for (int group : groups) {
            const QModelIndex at = index(int(_rootFiles.size()) + group, 0);
            emit dataChanged(at, at, {Qt::CheckStateRole, Qt::AccessibleDescriptionRole});
        }
    });
    // A file's AI work or playback copy started or ended, or its result was
    // stored: its marks and the line under its name change, and with them its height.
    connect(&activity, &status::FileActivity::fileChanged, this, [this](const QString &path) {
        fileChanged(path, {SummarizedRole, TranslatedRole, CardFactsRole, AiActivityRole, PreparingAudioRole,
                           Qt::AccessibleDescriptionRole});
    });
    connect(&library, &LibraryState::openedFileChanged, this,
            [this](const std::optional<QString> &before, const std::optional<QString> &now) {
                for (const std::optional<QString> &path : {before, now})
                    if (path)
                        fileChanged(*path, {OpenedRole});
            });
    // A text match's excerpt (and with it the card's height) follows the search and the transcript.
    connect(&library, &LibraryState::textMatchesChanged, this, [this](const QSet<QString> &changed) {
        keysChanged(changed, {HasTextMatchRole, TextMatchRole, Qt::AccessibleDescriptionRole});
    });
    const auto excerptChanged = [this](const QString &path) {
        _excerpts.forget(path);
        fileChanged(path, {TextMatchRole, Qt::AccessibleDescriptionRole});
    };
    connect(&records.transcripts(), &TranscriptRecords::transcriptStored, this, excerptChanged);
    connect(&records.speakers(), &SpeakerRecords::namesChanged, this, excerptChanged); // a line names its speaker
    append(service.queue());
}

void LibraryModel::keysChanged(const QSet<QString> &fileKeys, const QList<int> &roles)
{
    if (fileKeys.isEmpty())
        return;
    const auto changedIn = [&](const QList<FileRow> &files, const QModelIndex &parent) {
        for (int row = 0; row < files.size(); ++row) {
            if (!fileKeys.contains(files.at(row).fileKey))
                continue;
            int last = row;
            while (last + 1 < files.size() && fileKeys.contains(files.at(last + 1).fileKey))
                ++last;
            emit dataChanged(index(row, 0, parent), index(last, 0, parent), roles);
            row = last;
        }
    };
    changedIn(_rootFiles, {});
    for (int group = 0; group < _groups.size(); ++group)
        changedIn(_groups.at(group).files, index(int(_rootFiles.size()) + group, 0));
}

void LibraryModel::reset()
{
    beginResetModel();
    _rootFiles.clear();
    _groups.clear();
    _groupOfName.clear();
    _rowOfPath.clear();
    endResetModel();
}

void LibraryModel::append(const QList<std::shared_ptr<VideoFile>> &entries)
{
    // One insertion per place the batch lands in, not one per file.
    const std::optional<QString> root = _library.rootFolder();
    QList<FileRow> rootRows;
    QHash<int, QList<FileRow>> groupRows; // existing groups
    QList<Group> newGroups;
    for (const std::shared_ptr<VideoFile> &entry : entries) {
        FileRow row;
        row.entry = entry;
        row.sortName = entry->name().toLower();
        row.relativePath = FileListRules::relativePath(entry->file, root);
        const std::optional<QString> subfolder = FileListRules::immediateSubfolder(entry->file, root);
        row.searchText = row.sortName + QLatin1Char('\n') + row.relativePath.toLower() + QLatin1Char('\n') +
                         subfolder.value_or(QString()).toLower();
        row.fileKey = getFileKey(entry->file);
        if (!subfolder) {
            rootRows.append(row);
            continue;
        }
        const int existing = _groupOfName.value(*subfolder, -1);
        if (existing >= 0) {
            groupRows[existing].append(row);
            continue;
        }
        auto fresh = std::find_if(newGroups.begin(), newGroups.end(), [&](const Group &g) { return g.name == *subfolder; });
        if (fresh == newGroups.end())
            newGroups.append(Group{*subfolder, {row}});
        else
            fresh->files.append(row);
    }
    // Rows are only appended: the places of the rows before them stay, and
    // only the new ones are noted, so listing grows with the number of files.
    if (!rootRows.isEmpty()) {
        const int first = int(_rootFiles.size());
        beginInsertRows({}, first, first + int(rootRows.size()) - 1);
        _rootFiles.append(rootRows);
        indexRows(-1, first);
        endInsertRows();
    }
    for (auto it = groupRows.cbegin(); it != groupRows.cend(); ++it) {
        const int first = int(_groups[it.key()].files.size());
        beginInsertRows(index(int(_rootFiles.size()) + it.key(), 0), first, first + int(it.value().size()) - 1);
        _groups[it.key()].files.append(it.value());
        indexRows(it.key(), first);
        endInsertRows();
    }
    if (!newGroups.isEmpty()) {
        const int first = int(_rootFiles.size() + _groups.size());
        beginInsertRows({}, first, first + int(newGroups.size()) - 1);
        for (const Group &group : newGroups) {
            _groupOfName.insert(group.name, int(_groups.size()));
            _groups.append(group);
            indexRows(int(_groups.size()) - 1, 0);
        }
        endInsertRows();
    }
}

void LibraryModel::remove(const QString &path)
{
    const auto found = _rowOfPath.constFind(path);
    if (found == _rowOfPath.cend())
        return;
    const auto [group, row] = *found;
    _rowOfPath.erase(found);
    if (group < 0) {
        beginRemoveRows({}, row, row);
        _rootFiles.removeAt(row);
        indexRows(-1, row);
        endRemoveRows();
    } else {
        beginRemoveRows(index(int(_rootFiles.size()) + group, 0), row, row);
        _groups[group].files.removeAt(row);
        indexRows(group, row);
        endRemoveRows();
    }
}

void LibraryModel::indexRows(int group, int first)
{
    const QList<FileRow> &rows = group < 0 ? _rootFiles : _groups[group].files;
    for (int r = first; r < rows.size(); ++r)
        _rowOfPath.insert(rows[r].entry->file, {group, r});
}

void LibraryModel::fileChanged(const QString &path, const QList<int> &roles)
{
    const QModelIndex at = indexOfPath(path);
    if (at.isValid())
        emit dataChanged(at, at, roles);
}

void LibraryModel::entryChanged(const std::shared_ptr<VideoFile> &entry, MediaQueue::Change change)
{
    // A tick leaves the filter's role alone, so the proxy does not re-filter
    // (and repaint) the file's folder row as well.
    if (change == MediaQueue::Change::Progress)
        fileChanged(entry->file, {ProgressRole});
    else if (change == MediaQueue::Change::Duration)
        fileChanged(entry->file, {DurationRole, CardFactsRole, Qt::AccessibleDescriptionRole});
    else
        fileChanged(entry->file,
                    {StatusRole, ProgressRole, TranscribedRole, CardFactsRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
}

void LibraryModel::refreshMarks()
{
    for (auto it = _rowOfPath.cbegin(); it != _rowOfPath.cend(); ++it) {
        const QModelIndex at = indexOfPath(it.key());
        emit dataChanged(at, at, {TranscribedRole, SummarizedRole, TranslatedRole});
    }
}

QModelIndex LibraryModel::indexOfPath(const QString &path) const
{
    const auto found = _rowOfPath.constFind(path);
    if (found == _rowOfPath.cend())
        return {};
    const auto [group, row] = *found;
    if (group < 0)
        return createIndex(row, 0, kTopLevel);
    return createIndex(row, 0, quintptr(group + 1));
}

QModelIndex LibraryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < _rootFiles.size() + _groups.size() ? createIndex(row, 0, kTopLevel) : QModelIndex();
    if (parent.internalId() != kTopLevel || parent.row() < _rootFiles.size())
        return {};
    const int group = parent.row() - int(_rootFiles.size());
    if (group >= _groups.size() || row >= _groups[group].files.size())
        return {};
    return createIndex(row, 0, quintptr(group + 1));
}

QModelIndex LibraryModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(_rootFiles.size()) + int(child.internalId()) - 1, 0, kTopLevel);
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(_rootFiles.size() + _groups.size());
    if (parent.internalId() != kTopLevel || parent.row() < _rootFiles.size())
        return 0;
    const int group = parent.row() - int(_rootFiles.size());
    return group < _groups.size() ? int(_groups[group].files.size()) : 0;
}

int LibraryModel::columnCount(const QModelIndex &) const
{
    return 1;
}

const LibraryModel::FileRow *LibraryModel::fileAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.internalId() == kTopLevel)
        return index.row() < _rootFiles.size() ? &_rootFiles[index.row()] : nullptr;
    const int group = int(index.internalId()) - 1;
    return &_groups[group].files[index.row()];
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (const FileRow *row = fileAt(index))
        return role == Qt::CheckStateRole ? checkState(index) : fileData(*row, role);
    const Group &group = _groups[index.row() - int(_rootFiles.size())];
    switch (role) {
    case KindRole:
        return int(Kind::Group);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case SubfolderRole:
        return group.name;
    case SortNameRole:
        return group.name;
    case Qt::CheckStateRole:
        return checkState(index);
    default:
        return {};
    }
}

QVariant LibraryModel::fileData(const FileRow &row, int role) const
{
    const VideoFile &entry = *row.entry;
    switch (role) {
    case KindRole:
        return int(Kind::File);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.name();
    case Qt::ToolTipRole: { // with why it is missing, or why its last transcription failed
        QString tip = entry.file;
        if (entry.missing)
            tip += QLatin1Char('\n') + missingText();
        if (!entry.failureReason.isEmpty())
            tip += QLatin1Char('\n') + entry.failureReason;
        return tip;
    }
    case Qt::AccessibleDescriptionRole: {
        // What the card shows besides the name, for screen readers.
        QStringList parts{FileListRules::durationText(entry.duration)};
        const CardFacts facts = cardFacts(row);
        if (const status::AiActivity activity = _activity.aiActivity(entry.file); !activity.text.isEmpty())
            parts << activity.text;
        for (const FileBadge &badge : badgesFor(facts, _activity.preparingAudio()))
            parts << badge.text;
        if (entry.missing)
            parts << missingText();
        if (!facts.transcribed && entry.status == TranscriptionStatus::failed && !entry.failureReason.isEmpty())
            parts << entry.failureReason;
        if (entry.canResume && !facts.transcribed && entry.status == TranscriptionStatus::failed)
            parts << QStringLiteral("Resume") << QStringLiteral("Skip Chunk & Resume");
        if (const std::optional<TranscriptExcerpt> excerpt = _excerpts.of(entry.file, row.fileKey))
            parts << FileListRules::foundText(*excerpt);
        return parts.join(QStringLiteral(", "));
    }
    case PathRole:
        return entry.file;
    case EntryRole:
        return QVariant::fromValue(static_cast<void *>(row.entry.get()));
    case SortNameRole:
        return row.sortName;
    case DurationRole:
        return entry.duration ? QVariant(*entry.duration) : QVariant();
    case SearchTextRole:
        return row.searchText;
    case FileKeyRole:
        return row.fileKey;
    case HasTextMatchRole:
        return _library.textMatches().contains(row.fileKey);
    case TextMatchRole: {
        const std::optional<TranscriptExcerpt> excerpt = _excerpts.of(entry.file, row.fileKey);
        return excerpt ? QVariant::fromValue(*excerpt) : QVariant();
    }
    case RelativePathRole:
        return row.relativePath;
    case TranscribedRole:
        return _records.transcripts().exists(row.entry->file);
    case SummarizedRole:
        return _records.summaries().hasText(row.entry->file);
    case TranslatedRole:
        return _records.translations().hasText(row.entry->file, _service.engineHost().currentLanguage());
    case CardFactsRole:
        return QVariant::fromValue(cardFacts(row));
    case AiActivityRole:
        return QVariant::fromValue(_activity.aiActivity(entry.file));
    case OpenedRole:
        return _library.openedFile() == entry.file;
    case PreparingAudioRole:
        return _activity.preparingAudio() == entry.file;
    case StatusRole:
        return int(entry.status);
    case ProgressRole:
        return entry.progress;
    default:
        return {};
    }
}

CardFacts LibraryModel::cardFacts(const FileRow &row) const
{
    const VideoFile &entry = *row.entry;
    return CardFacts{entry.file,
                     int(entry.status),
                     entry.canResume,
                     _records.transcripts().exists(row.entry->file),
                     _records.summaries().hasText(row.entry->file),
                     _records.translations().hasText(row.entry->file, _service.engineHost().currentLanguage()),
                     entry.failureReason,
                     entry.missing};
}

QVariant LibraryModel::checkState(const QModelIndex &index) const
{
    if (const FileRow *row = fileAt(index))
        return _library.isTicked(row->entry->file) ? Qt::Checked : Qt::Unchecked;
    return {}; // groups: the view works out their tri-state from the rows it shows
}

bool LibraryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const FileRow *row = fileAt(index);
    if (role != Qt::CheckStateRole || !row)
        return false;
    const bool ticked = value.toInt() == Qt::Checked;
    if (_library.isTicked(row->entry->file) != ticked)
        _library.toggleTick(row->entry->file);
    return true;
}

Qt::ItemFlags LibraryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fileAt(index))
        result |= Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
    return result;
}

} // namespace quenlith::library
