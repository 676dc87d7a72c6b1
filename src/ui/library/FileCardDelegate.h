#pragma once

#include <QStyledItemDelegate>

namespace quenlith::library {

class LibraryView;

// Paints the list's rows: a subfolder's header (chevron, tri-state tick box,
// name in upper case, file count) and a file's card (tick box, name,
// duration, progress, badges, the resume buttons, the status mark), and turns
// clicks on them into the page's actions.
class FileCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FileCardDelegate(LibraryView &view, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the clickable parts of a row lie (empty when the row has none).
    enum class Target { Tick, Resume, Skip, Card };
    QRectF targetRect(const QRect &row, const QModelIndex &index, Target target) const;

private:
    void paintGroup(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFile(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    LibraryView &_view;
};

} // namespace quenlith::library
