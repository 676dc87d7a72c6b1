#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace quenlith {
class TickBox;
}

namespace quenlith::library {

class LibraryState;
class LibraryFilterModel;

// The header pinned above a folder project's list: a tick box over every
// listed file, the root folder's name and the number of listed files. It
// draws a shadow below while the list is scrolled under it.
class RootFolderHeader : public QWidget {
    Q_OBJECT
public:
    RootFolderHeader(LibraryState &library, LibraryFilterModel &model, QWidget *parent = nullptr);

    void setScrolledUnder(bool scrolled);
    void refresh();

signals:
    void contextMenuRequested(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    LibraryState &_library;
    LibraryFilterModel &_model;
    TickBox *_tick;
    QLabel *_name;
    QLabel *_count;
    bool _scrolledUnder = false;
    QTimer _refresh; // many row changes in a row give one count
};

} // namespace quenlith::library
