/*
 * Builds the library pane: a search bar, a notice slot, a stacked area and the add bar. The
 * stacked area shows the file list, a no-results notice or an empty-library notice. LibraryModel
 * holds the queue as rows, and the LibraryFilterModel fed from it is what the header and view
 * read. `chooseContent` picks the stacked page whenever the filter's rows or the state's library
 * or list options change. View signals are routed to FileOpening, FileContextMenu and
 * ResumeActions. Dropped local paths go to MediaAdder the same way the add buttons do, and a
 * dashed outline is painted while a drag is accepted.
 */
#include "LibraryPane.h"

#include "AddMediaBar.h"
#include "CenteredNotice.h"
#include "FileContextMenu.h"
#include "FileOpening.h"
#include "FileSelection.h"
#include "HomePageState.h"
#include "LibraryFilterModel.h"
#include "LibraryModel.h"
#include "LibraryView.h"
#include "MediaAdder.h"
#include "ResumeActions.h"
#include "RootFolderHeader.h"
#include "PageActions.h"
#include "SearchBar.h"
#include "SidebarNotice.h"
#include "services/TranscriptionService.h"
#include "ui/Theme.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quenlith::home {

namespace {

// Collects the local file paths in a drag's data and skips non-local URLs. Null data gives an
// empty list, which the drag handlers read as nothing to accept.
QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

LibraryPane::LibraryPane(HomePageState &state, PageActions &actions, QWidget *parent)
    : GlassContainer(parent, 20), _state(state), _actions(actions), _adder(actions.adder), _model(new LibraryModel(state, this)),
      _filter(new LibraryFilterModel(state, this))
{
    setObjectName(QStringLiteral("libraryPane"));
    // The fill is given as a function that returns the palette's library colour.
    setFill([] { return Theme::palette().libraryPaneFill; });
    setAcceptDrops(true);
    // The header and view are given the filter, not the model, so they see the searched, filtered
    // and sorted rows.
    _filter->setSourceModel(_model);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 8, 4, 4);
    column->setSpacing(0);
    _search = new SearchBar(state, this);
    connect(_search, &SearchBar::settingsRequested, this, &LibraryPane::settingsRequested);
    _noticeSlot = new QWidget(this);
    _noticeSlot->setObjectName(QStringLiteral("sidebarNoticeSlot"));
    // The layout is installed on the slot by its parent argument and reached afterwards through
    // `layout()`.
    new QVBoxLayout(_noticeSlot);
    _noticeSlot->layout()->setContentsMargins(12, 0, 12, 0);
    _noticeSlot->layout()->addWidget(new SidebarNotice(state, _noticeSlot));

    _content = new QStackedWidget(this);
    _listPage = new QWidget(_content);
    auto *listColumn = new QVBoxLayout(_listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    _header = new RootFolderHeader(state, *_filter, _listPage);
    _view = new LibraryView(state, *_filter, _listPage);
    listColumn->addWidget(_header);
    listColumn->addWidget(_view, 1);
    _noResults = new CenteredNotice(Icons::Glyph::SearchOff, QStringLiteral("No files match your search"),
                                    {QStringLiteral("Try a different search term")}, _content);
    _noResults->setObjectName(QStringLiteral("noSearchResults"));
    _empty = new CenteredNotice(Icons::Glyph::VideoCollection, QStringLiteral("No videos selected"),
                                {QStringLiteral("Select a folder to scan for video files"),
                                 QStringLiteral("or drag and drop audio/video")},
                                _content);
    _empty->setObjectName(QStringLiteral("emptyLibrary"));
    _empty->setLastLineItalic(true);
    // The stack holds the list, no results and empty pages in that order; `chooseContent` selects
    // by widget, not by index.
    _content->addWidget(_listPage);
    _content->addWidget(_noResults);
    _content->addWidget(_empty);

    _addBar = new AddMediaBar(state, this);
    // Add requests go to the shared MediaAdder, which itself refuses while the page is working.
    connect(_addBar, &AddMediaBar::addFolderRequested, this, [this] { _adder._selectFolder(); });
    connect(_addBar, &AddMediaBar::addFileRequested, this, [this] { _adder._selectFile(); });

    column->addSpacing(6);
    column->addWidget(_search);
    column->addWidget(_noticeSlot);
    column->addWidget(_content, 1);
    column->addWidget(_addBar);

    // Each view signal is handed to the page's shared actions, so a list row behaves like the
    // other places that offer the same operations.
    connect(_view, &LibraryView::openRequested, this, [this](const QString &path) { FileOpening::openFile(_state, _actions, path); });
    FileContextMenu &menus = actions.menus;
    connect(_view, &LibraryView::contextMenuRequested, &menus,
            [&menus](const QString &path, const QPoint &at) { menus._showFileContextMenu(at, path); });
    connect(_view, &LibraryView::removeRequested, &menus, &FileContextMenu::_removeFileFromList);
    // The root folder's menu is offered only while a root folder is set.
    connect(_header, &RootFolderHeader::contextMenuRequested, &menus, [this, &menus](const QPoint &at) {
        if (_state._rootFolderPath)
            menus._showRootFolderContextMenu(at, *_state._rootFolderPath);
    });
    connect(_view, &LibraryView::resumeRequested, this,
            [this](const QString &path, bool skip) { ResumeActions::resume(_state, path, skip); });
    // The header takes its scrolled-under look once the list is scrolled away from the top.
    connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { _header->setScrolledUnder(value > 0); });

    // Any insertion, removal, reset or relayout of the filter can make the list empty or
    // non-empty, so each one re-picks the page.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(_filter, signal, this, &LibraryPane::chooseContent);
    connect(_filter, &QAbstractItemModel::modelReset, this, &LibraryPane::chooseContent);
    connect(_filter, &QAbstractItemModel::layoutChanged, this, &LibraryPane::chooseContent);
    connect(&state, &HomePageState::libraryChanged, this, &LibraryPane::chooseContent);
    connect(&state, &HomePageState::listOptionsChanged, this, &LibraryPane::chooseContent);

    // Keyboard: Ctrl+F finds, Ctrl+A ticks every listed file, Escape clears the search.
    auto *find = new QShortcut(QKeySequence::Find, this);
    // As a window shortcut, Ctrl+F focuses the search field from anywhere in the window and
    // selects its text for retyping.
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        _search->field()->setFocus(Qt::ShortcutFocusReason);
        _search->field()->selectAll();
    });
    auto *tickAll = new QShortcut(QKeySequence::SelectAll, this);
    tickAll->setContext(Qt::WindowShortcut);
    connect(tickAll, &QShortcut::activated, this, [this] {
        // Ctrl+A adds the listed files to the existing ticks rather than replacing them, so files
        // hidden by the search stay ticked.
        QSet<QString> ticks = _state._selectedFiles;
        for (const QString &path : _filter->listedFiles())
            ticks.insert(path);
        _state.setSelection(std::move(ticks));
    });
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while focus is inside the pane.
    clear->setContext(Qt::WidgetWithChildrenShortcut);
    connect(clear, &QShortcut::activated, this, [this] { _state.setSearchQuery(QString()); });

    // Picks the first page before any announcement arrives.
    chooseContent();
}

LibraryPane::~LibraryPane() = default;

void LibraryPane::chooseContent()
{
    // An empty queue with no scan under way shows the empty notice, while a scan keeps the list
    // even before its first file arrives. No rows under a non-empty search shows no results. No
    // rows with an empty search, for example under the untranscribed-only filter, keeps the list.
    QWidget *shown = _listPage;
    if (_state.transcriptionService().queue().isEmpty() && !_state._isScanning)
        shown = _empty;
    else if (_filter->rowCount() == 0 && !_state._searchQuery.isEmpty())
        shown = _noResults;
    _content->setCurrentWidget(shown);
    // The root folder header appears only when the project has a root folder.
    _header->setVisible(_state._rootFolderPath.has_value());
}

void LibraryPane::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is refused while the page is working or when it carries no local paths. Without
    // acceptance no drop event follows and no outline is drawn.
    const bool busy = _state.isWorking();
    if (busy || localPaths(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    _dropping = true;
    update();
}

void LibraryPane::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropping = false;
    update();
}

void LibraryPane::dropEvent(QDropEvent *event)
{
    _dropping = false;
    update();
    // The drop re-reads the paths; `addDropped` checks busy again and separates a folder from
    // media files.
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    _adder.addDropped(paths);
}

void LibraryPane::paintEvent(QPaintEvent *event)
{
    // The glass is painted first, and the drop outline goes over it.
    GlassContainer::paintEvent(event);
    if (!_dropping)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 10% accent wash with a 2-pixel dashed accent outline, inset 8 pixels with an 18-pixel
    // radius.
    QColor wash = Theme::palette().accent;
    wash.setAlphaF(0.10f);
    painter.setBrush(wash);
    painter.setPen(QPen(Theme::palette().accent, 2, Qt::DashLine));
    painter.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 18, 18);
}

} // namespace quenlith::home
