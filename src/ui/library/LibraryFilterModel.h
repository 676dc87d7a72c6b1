#pragma once

#include <QSortFilterProxyModel>
#include <QSet>
#include <QStringList>

namespace quenlith::library {

class LibraryState;

// What the file list shows of the library model: the untranscribed filter and
// the search (in the name, or in the text of its transcript as the text search
// answered; a group shows while any of its files does), files before
// subfolder groups, groups by name (code unit order, case-sensitive) and files
// in the chosen order (the queue order under "Date Added").
class LibraryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LibraryFilterModel(const LibraryState &library, QObject *parent = nullptr);

    // The media paths of every listed file, in list order (ticks of "all").
    QStringList listedFiles() const;
    // The media paths listed below one group row.
    QStringList filesOf(const QModelIndex &group) const;
    // How many files are listed, and whether one is: without walking the list.
    int listedCount() const;
    bool isListed(const QString &path) const;

    // A group's tick is ticked, partly ticked or not over the files it shows;
    // it is checkable, so assistive technologies read its state, and its
    // description counts its files and ticks ("3 files, 1 ticked").
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void optionsChanged();

    const LibraryState &_library;
    QString _query; // lower-cased and trimmed
    QSet<QString> _textMatches; // file keys
    bool _untranscribedOnly = false;
    int _sortOrder = 0;
};

} // namespace quenlith::library
