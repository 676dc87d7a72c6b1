#pragma once

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>

class QVariantAnimation;

namespace quenlith::library {

class LibraryFilterModel;
class LibraryState;

// The file list: cards and group headers painted by FileCardDelegate on a
// tree one level deep. Rows are laid out as they scroll into view; a change
// of one entry repaints its row only. Hover fades and spinners animate the
// rows that need it and nothing else.
class LibraryView : public QTreeView {
    Q_OBJECT
public:
    LibraryView(LibraryState &library, LibraryFilterModel &model, QWidget *parent = nullptr);

    // 0..1: how far the hover emphasis of a row has faded in.
    qreal hoverLevel(const QModelIndex &index) const;
    // The angle of every spinner in the list.
    int spinnerAngle() const { return _spinnerAngle; }
    // A row painted a spinner: repaint it on the next spinner frame.
    void spinnerPainted(const QRect &rowRect);

    // Expands or collapses the groups as the library state says.
    void applyExpansion();

signals:
    void openRequested(const QString &path);
    void resumeRequested(const QString &path, bool skipChunk);
    void contextMenuRequested(const QString &path, const QPoint &globalPosition);
    void removeRequested(const QString &path);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;

private:
    friend class FileCardDelegate;
    void setHovered(const QModelIndex &index);
    void toggleGroup(const QModelIndex &group);
    void tickGroup(const QModelIndex &group);

    LibraryState &_library;
    LibraryFilterModel &_model;
    QPersistentModelIndex _hovered;
    QPersistentModelIndex _fading;
    qreal _hoverIn = 0;
    qreal _hoverOut = 0;
    QVariantAnimation *_hoverAnimation;
    QTimer _spinnerTimer;
    int _spinnerAngle = 0;
    QRegion _spinnerRows;
};

} // namespace quenlith::library
