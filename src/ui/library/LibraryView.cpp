#include "ui/library/LibraryView.h"

#include "ui/library/FileCardDelegate.h"
#include "ui/library/LibraryState.h"
#include "ui/library/LibraryFilterModel.h"
#include "ui/library/LibraryModel.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <algorithm>
#include <QScrollBar>
#include <QVariantAnimation>

namespace quenlith::library {

namespace {

// Whether a change in these roles may change a card's height: all of them
// but those that are only painted (a text match's excerpt has a fixed box).
bool changesHeight(const QList<int> &roles)
{
    static const QList<int> paintedOnly{LibraryModel::TextMatchRole, LibraryModel::ProgressRole,
                                        LibraryModel::OpenedRole, Qt::CheckStateRole, Qt::AccessibleDescriptionRole};
    return roles.isEmpty() ||
           std::any_of(roles.cbegin(), roles.cend(), [](int role) { return !paintedOnly.contains(role); });
}

void forgetHeights(const FileCardDelegate &cards, const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        cards.forgetHeight(topLeft.siblingAtRow(row).data(LibraryModel::PathRole).toString());
}

} // namespace

LibraryView::LibraryView(LibraryState &library, LibraryFilterModel &model, QWidget *parent)
    : QTreeView(parent), _library(library), _model(model), _hoverAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("libraryList"));
    setAccessibleName(QStringLiteral("Files"));
    setModel(&model);
    setItemDelegate(new FileCardDelegate(*this, this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; border: none; }"));

    _hoverAnimation->setDuration(200);
    _hoverAnimation->setStartValue(0.0);
    _hoverAnimation->setEndValue(1.0);
    connect(_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _hoverIn = value.toReal();
        _hoverOut = 1.0 - _hoverIn;
        for (const QPersistentModelIndex &index : {_hovered, _fading})
            if (index.isValid())
                viewport()->update(visualRect(index));
    });

    _spinnerTimer.setInterval(60);
    connect(&_spinnerTimer, &QTimer::timeout, this, [this] {
        _spinnerAngle = (_spinnerAngle + 30) % 360;
        const QRegion rows = _spinnerRows;
        _spinnerRows = QRegion();
        if (rows.isEmpty())
            _spinnerTimer.stop();
        else
            viewport()->update(rows);
    });

    connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            applyExpansion();
    });
    connect(&model, &QAbstractItemModel::modelReset, this, &LibraryView::applyExpansion);
    auto *cards = static_cast<FileCardDelegate *>(itemDelegate());
    connect(&model, &QAbstractItemModel::modelReset, cards, &FileCardDelegate::forgetHeights);
    // A file that changes while hidden (by a search or a filter) is measured
    // again when shown: the list hears only of the rows it shows.
    connect(model.sourceModel(), &QAbstractItemModel::dataChanged, cards,
            [cards](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (changesHeight(roles))
                    forgetHeights(*cards, topLeft, bottomRight);
            });
    connect(&Theme::notifier(), &Theme::Notifier::changed, cards, &FileCardDelegate::forgetHeights);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &LibraryView::applyExpansion);
    connect(&library, &LibraryState::expandedChanged, this, &LibraryView::applyExpansion);
}

void LibraryView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A changed row is measured again before the tree asks for its height
    // (the rest keep theirs); a slot connected after the tree's own would
    // leave the tree one change behind.
    const bool heights = changesHeight(roles);
    if (heights)
        forgetHeights(*static_cast<const FileCardDelegate *>(itemDelegate()), topLeft, bottomRight);
    if (topLeft == bottomRight) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Qt finds the screen area of a range row by row, and in a tree whose
    // rows have heights of their own each row's place costs a walk over the
    // list: a search that changes thousands of cards would stall. The visible
    // part is painted again instead (the rest is painted when scrolled to),
    // after the tree has taken the new heights when they may have changed.
    if (heights)
        scheduleDelayedItemsLayout();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

void LibraryView::applyExpansion()
{
    for (int r = 0; r < _model.rowCount(); ++r) {
        const QModelIndex row = _model.index(r, 0);
        if (row.data(LibraryModel::KindRole).toInt() != int(LibraryModel::Kind::Group))
            continue;
        const QString name = row.data(LibraryModel::SubfolderRole).toString();
        const bool expanded = _library.isExpanded(name); // expanded until collapsed
        if (isExpanded(row) != expanded)
            setExpanded(row, expanded);
    }
}

void LibraryView::toggleGroup(const QModelIndex &group)
{
    const QString name = group.data(LibraryModel::SubfolderRole).toString();
    _library.setExpanded(name, !_library.isExpanded(name));
}

void LibraryView::tickGroup(const QModelIndex &group)
{
    _library.toggleTicks(_model.filesOf(group));
}

qreal LibraryView::hoverLevel(const QModelIndex &index) const
{
    if (index == _hovered)
        return _hoverIn;
    if (index == _fading)
        return _hoverOut;
    return 0.0;
}

void LibraryView::spinnerPainted(const QRect &rowRect)
{
    _spinnerRows += rowRect;
    if (!_spinnerTimer.isActive())
        _spinnerTimer.start();
}

void LibraryView::setHovered(const QModelIndex &index)
{
    if (index == _hovered)
        return;
    if (_fading.isValid())
        viewport()->update(visualRect(_fading));
    _fading = _hovered;
    _hovered = index;
    _hoverAnimation->stop();
    _hoverAnimation->start();
}

void LibraryView::mouseMoveEvent(QMouseEvent *event)
{
    QTreeView::mouseMoveEvent(event);
    setHovered(indexAt(event->position().toPoint()));
}

void LibraryView::leaveEvent(QEvent *event)
{
    QTreeView::leaveEvent(event);
    setHovered({});
}

void LibraryView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const bool onFile = current.isValid() && current.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::File);
    if (onFile && event->key() == Qt::Key_Delete) {
        emit removeRequested(current.data(LibraryModel::PathRole).toString());
        event->accept();
        return;
    }
    // The card's menu from the keyboard: the Menu key or Shift+F10, at the card.
    if (onFile && (event->key() == Qt::Key_Menu ||
                   (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))) {
        emit contextMenuRequested(current.data(LibraryModel::PathRole).toString(),
                                  viewport()->mapToGlobal(visualRect(current).center()));
        event->accept();
        return;
    }
    if (current.isValid() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                              event->key() == Qt::Key_Enter)) {
        const bool group = current.data(LibraryModel::KindRole).toInt() == int(LibraryModel::Kind::Group);
        if (event->key() == Qt::Key_Space) {
            if (group)
                tickGroup(current);
            else
                _library.toggleTick(current.data(LibraryModel::PathRole).toString());
        } else if (group) {
            toggleGroup(current);
        } else {
            emit openRequested(current.data(LibraryModel::PathRole).toString());
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void LibraryView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    _spinnerRows = QRegion(); // rows moved: the next paint collects them again
}

} // namespace quenlith::library
