#pragma once

#include "ui/widgets/GlassContainer.h"

class QStackedWidget;

namespace quenlith::home {

class AddMediaBar;
class CenteredNotice;
class HomePageState;
class LibraryFilterModel;
class LibraryModel;
class LibraryView;
class MediaAdder;
struct PageActions;
class RootFolderHeader;
class SearchBar;

// The library pane: the search bar, the sidebar notice, the grouped file list
// (or the empty state, or the empty search result) and the add buttons.
// Files and folders dropped on it are added as the add buttons add them.
class LibraryPane : public GlassContainer {
    Q_OBJECT
public:
    LibraryPane(HomePageState &state, PageActions &actions, QWidget *parent = nullptr);
    ~LibraryPane() override;

    LibraryView *view() const { return _view; }
    LibraryFilterModel *listModel() const { return _filter; }
    SearchBar *searchBar() const { return _search; }
    AddMediaBar *addBar() const { return _addBar; }
    QWidget *noticeSlot() const { return _noticeSlot; }

signals:
    void settingsRequested(const QPoint &at);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseContent();

    HomePageState &_state;
    PageActions &_actions;
    MediaAdder &_adder;
    LibraryModel *_model;
    LibraryFilterModel *_filter;
    SearchBar *_search;
    QWidget *_noticeSlot;
    QStackedWidget *_content;
    QWidget *_listPage;
    RootFolderHeader *_header;
    LibraryView *_view;
    CenteredNotice *_noResults;
    CenteredNotice *_empty;
    AddMediaBar *_addBar;
    bool _dropping = false;
};

} // namespace quenlith::home
