#include "ui/library/LibraryFilterModel.h"

#include "ui/library/FileListRules.h"
#include "ui/library/LibraryState.h"
#include "ui/library/LibraryModel.h"

namespace quenlith::library {

LibraryFilterModel::LibraryFilterModel(const LibraryState &library, QObject *parent)
    : QSortFilterProxyModel(parent), _library(library)
{
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(true);
    // Progress and status ticks do not move rows: only these roles do.
    setSortRole(LibraryModel::SortNameRole);
    setFilterRole(LibraryModel::TranscribedRole);
    connect(&library, &LibraryState::searchQueryChanged, this, &LibraryFilterModel::optionsChanged);
    connect(&library, &LibraryState::untranscribedOnlyChanged, this, &LibraryFilterModel::optionsChanged);
    connect(&library, &LibraryState::sortOrderChanged, this, &LibraryFilterModel::optionsChanged);
    // The text matches of the last answered search stay until the next
    // answer (a few milliseconds): typing on does not empty the list between.
    connect(&library, &LibraryState::textMatchesChanged, this, [this] {
        if (_library.textMatches() == _textMatches)
            return; // the same files for another query: only their excerpts change
        _textMatches = _library.textMatches();
        invalidateRowsFilter();
    });
    optionsChanged();
    sort(0);
}

void LibraryFilterModel::optionsChanged()
{
    const QString query = _library.searchQuery().toLower().trimmed();
    const bool untranscribedOnly = _library.showsUntranscribedOnly();
    const int sortOrder = int(_library.sortOrder());
    if (query != _query || untranscribedOnly != _untranscribedOnly) {
        _query = query;
        _untranscribedOnly = untranscribedOnly;
        invalidateRowsFilter();
    }
    if (sortOrder != _sortOrder) {
        _sortOrder = sortOrder;
        invalidate();
    }
}

bool LibraryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    if (row.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group))
        return false; // shown while one of its files is
    if (_untranscribedOnly && row.data(LibraryModel::TranscribedRole).toBool())
        return false;
    if (_query.isEmpty())
        return true;
    return row.data(LibraryModel::SearchTextRole).toString().contains(_query) ||
           (!_textMatches.isEmpty() && _textMatches.contains(row.data(LibraryModel::FileKeyRole).toString()));
}

bool LibraryFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftGroup = left.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group);
    const bool rightGroup = right.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group);
    if (leftGroup != rightGroup)
        return !leftGroup; // files lying directly in the root come first
    if (leftGroup)
        return left.data(LibraryModel::SubfolderRole).toString() < right.data(LibraryModel::SubfolderRole).toString();
    auto duration = [](const QModelIndex &index) {
        const QVariant value = index.data(LibraryModel::DurationRole);
        return value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
    };
    switch (FileSortOrder(_sortOrder)) {
    case FileSortOrder::dateAdded:
        return left.row() < right.row();
    case FileSortOrder::nameAsc:
        return left.data(LibraryModel::SortNameRole).toString() < right.data(LibraryModel::SortNameRole).toString();
    case FileSortOrder::durationAsc:
        return duration(left).value_or(0.0) < duration(right).value_or(0.0);
    }
    return false;
}

QStringList LibraryFilterModel::filesOf(const QModelIndex &group) const
{
    QStringList paths;
    for (int r = 0; r < rowCount(group); ++r)
        paths << index(r, 0, group).data(LibraryModel::PathRole).toString();
    return paths;
}

QVariant LibraryFilterModel::data(const QModelIndex &index, int role) const
{
    const bool groupTick = role == Qt::CheckStateRole || role == Qt::AccessibleDescriptionRole;
    if (!groupTick || !index.isValid() || index.parent().isValid() || !hasChildren(index))
        return QSortFilterProxyModel::data(index, role);
    const int rows = rowCount(index);
    int ticked = 0;
    for (int r = 0; r < rows; ++r)
        ticked += this->index(r, 0, index).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
    if (role == Qt::AccessibleDescriptionRole) {
        // What a partly ticked row cannot say through its state.
        const QString files = rows == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(rows);
        return ticked == 0      ? files
               : ticked == rows ? files + QStringLiteral(", all ticked")
                                : files + QStringLiteral(", %1 ticked").arg(ticked);
    }
    if (rows == 0 || ticked == 0)
        return Qt::Unchecked;
    return ticked == rows ? Qt::Checked : Qt::PartiallyChecked;
}

Qt::ItemFlags LibraryFilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
    if (index.isValid() && !index.parent().isValid() && hasChildren(index))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

int LibraryFilterModel::listedCount() const
{
    int count = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const QModelIndex row = index(r, 0);
        count += row.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group) ? rowCount(row) : 1;
    }
    return count;
}

bool LibraryFilterModel::isListed(const QString &path) const
{
    const auto *source = static_cast<const LibraryModel *>(sourceModel());
    return mapFromSource(source->indexOfPath(path)).isValid();
}

QStringList LibraryFilterModel::listedFiles() const
{
    QStringList paths;
    for (int r = 0; r < rowCount(); ++r) {
        const QModelIndex row = index(r, 0);
        if (row.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group))
            paths << filesOf(row);
        else
            paths << row.data(LibraryModel::PathRole).toString();
    }
    return paths;
}

} // namespace quenlith::library
