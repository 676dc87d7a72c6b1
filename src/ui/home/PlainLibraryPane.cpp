/*
 * Builds a widget-based library list from the transcription service's queue, and rebuilds it from
 * scratch whenever the page state signals a change to the library, selection, list options or
 * review. Each rebuild replaces the scroll area's content with one of three things: a notice when
 * the queue is empty, a flat list of cards when no root folder is set, or a root header with the
 * root's own files followed by one group per immediate subfolder. Cards and ticks keep their file
 * paths and call FileSelection and FileOpening, which change the shared state and so cause the
 * next rebuild. The Select Folder and Select File buttons call the page's MediaAdder and are
 * disabled while a scan runs.
 */
#include "PlainLibraryPane.h"

#include "CenteredNotice.h"
#include "FileListRules.h"
#include "FileOpening.h"
#include "PageActions.h"
#include "FileSelection.h"
#include "HomePageState.h"
#include "MediaAdder.h"
#include "StatusMarks.h"
#include "core/FileKey.h"
#include "services/TranscriptionService.h"
#include "ui/Theme.h"
#include "ui/widgets/FloatingCard.h"
#include "ui/widgets/GlassContainer.h"
#include "ui/widgets/TickBox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quenlith::home {

namespace {

// Turns the number of ticked paths into a three-way state: none ticked gives Unchecked, all ticked
// gives Checked, and anything between gives PartiallyChecked. For example, 2 of 3 ticked gives
// PartiallyChecked. An empty list gives Unchecked, because `ticked` is still 0 when it is tested.
Qt::CheckState tickState(const QSet<QString> &ticks, const QStringList &paths)
{
    int ticked = 0;
    for (const QString &path : paths)
        ticked += ticks.contains(path) ? 1 : 0;
    if (ticked == 0)
        return Qt::Unchecked;
    return ticked == paths.size() ? Qt::Checked : Qt::PartiallyChecked;
}

} // namespace

PlainLibraryPane::PlainLibraryPane(HomePageState &state, PageActions &actions, QWidget *parent)
    : QWidget(parent), _state(state), _actions(actions), _selectFolder(new QPushButton(this)), _selectFile(new QPushButton(QStringLiteral("Select File"), this)),
      _scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("plainLibraryPane"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    _selectFolder->setObjectName(QStringLiteral("primaryButton"));
    column->addWidget(_selectFolder);
    column->addSpacing(8);
    column->addWidget(_selectFile);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    _scroll->setWidgetResizable(true);
    column->addWidget(_scroll, 1);
    // The returned task is not awaited, so the click handler returns while the adding goes on.
    connect(_selectFolder, &QPushButton::clicked, this, [this] { _actions.adder._selectFolder(); });
    connect(_selectFile, &QPushButton::clicked, this, [this] { _actions.adder._selectFile(); });
    // Each of these four state signals causes a full rebuild, so every change to the queue, the
    // ticks, the filter or the open file is shown by creating every card again.
    for (auto signal : {&HomePageState::libraryChanged, &HomePageState::selectionChanged, &HomePageState::listOptionsChanged,
                        &HomePageState::reviewChanged})
        connect(&state, signal, this, &PlainLibraryPane::rebuild);
    // Fills the pane once at construction, so it has content before any signal arrives.
    rebuild();
}

// Wraps each card in a holder whose left margin is `indent`, so group members (indent 12) sit
// further in than files directly in the root (indent 0). The card is marked selected when its file
// is the open one. It shows a tick bound to the file's selection, the name and the duration, and
// adds a check mark when the record stores say the file is transcribed.
QWidget *PlainLibraryPane::card(const QString &path, int indent)
{
    auto *holder = new QWidget;
    auto *outer = new QHBoxLayout(holder);
    outer->setContentsMargins(indent, 0, 0, 0);
    auto *card = new FloatingCard(holder);
    card->setSelected(_state._selectedFilePath == path);
    card->setAccessibleName(QFileInfo(path).fileName());
    auto *row = new QHBoxLayout(card);
    auto *tick = new TickBox(card);
    tick->setTickState(_state._selectedFiles.contains(path) ? Qt::Checked : Qt::Unchecked);
    connect(tick, &QAbstractButton::clicked, this, [this, path] { FileSelection::toggleFileSelection(_state, path); });
    // Scans the whole queue for the path. If the path appears more than once, the last entry's
    // duration wins; if it is absent, _formatDuration receives nullopt.
    std::optional<double> duration;
    for (const auto &entry : _state.transcriptionService().queue())
        if (entry->file == path)
            duration = entry->duration;
    // The name is HTML-escaped because the label renders rich text; a name containing '<' would
    // otherwise be read as markup.
    auto *text = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(QFileInfo(path).fileName().toHtmlEscaped(),
                                                               FileListRules::_formatDuration(duration)),
                            card);
    text->setWordWrap(true);
    row->addWidget(tick, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    if (StatusMarks::_isFileTranscribed(_state.stores(), getFileKey(path)))
        row->addWidget(new QLabel(QStringLiteral("✓"), card));
    connect(card, &FloatingCard::tapped, this, [this, path] { FileOpening::openFile(_state, _actions, path); });
    outer->addWidget(card);
    return holder;
}

void PlainLibraryPane::rebuild()
{
    // While a scan runs, both buttons are disabled and the folder button's text changes, so no
    // second add can start from this pane.
    const bool scanning = _state._isScanning;
    _selectFolder->setText(scanning ? QStringLiteral("Scanning...") : QStringLiteral("Select Folder"));
    _selectFolder->setEnabled(!scanning);
    _selectFile->setEnabled(!scanning);

    // With the untranscribed-only option on, transcribed files are left out; with it off, every
    // queue entry is kept, in queue order.
    QStringList files;
    for (const auto &entry : _state.transcriptionService().queue())
        if (!_state._showUntranscribedOnly || !StatusMarks::_isFileTranscribed(_state.stores(), getFileKey(entry->file)))
            files << entry->file;
    // The test uses the queue, not the filtered list. If the filter removes every file, the pane
    // shows an empty list, with the root header when a root is set, rather than this notice.
    if (_state.transcriptionService().queue().isEmpty()) {
        _scroll->setWidget(new CenteredNotice(Icons::Glyph::VideoCollection, QStringLiteral("No videos selected"),
                                              {QStringLiteral("Select a folder to scan for video files"),
                                               QStringLiteral("or drag and drop audio/video")}));
        return;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    const std::optional<QString> &root = _state._rootFolderPath;
    // Without a root folder there is no grouping: every file becomes a card at indent 0.
    if (!root) {
        for (const QString &file : files)
            column->addWidget(card(file, 0));
        column->addStretch(1);
        _scroll->setWidget(list);
        return;
    }
    // A file with an immediate subfolder under the root goes into that subfolder's group; every
    // other file is listed under the root header. QMap keeps the groups sorted by key.
    QStringList direct;
    QMap<QString, QStringList> groups; // code unit order, as the list orders them
    for (const QString &file : files) {
        if (const auto sub = FileListRules::_getImmediateSubfolder(file, root))
            groups[*sub] << file;
        else
            direct << file;
    }
    auto *header = new QWidget(list);
    auto *headerRow = new QHBoxLayout(header);
    auto *rootTick = new TickBox(header);
    // The root tick toggles only the files directly in the root. It is therefore disabled when
    // there are none, even when subfolders hold files.
    rootTick->setEnabled(!direct.isEmpty());
    rootTick->setTickState(tickState(_state._selectedFiles, direct));
    // The lambda keeps its own copy of `direct`, so the set it toggles stays fixed until the next
    // rebuild replaces the widget.
    connect(rootTick, &QAbstractButton::clicked, this, [this, direct] { FileSelection::_toggleSubfolderSelection(_state, direct); });
    auto *name = new QLabel(QStringLiteral("📁 <b>%1</b>").arg(QFileInfo(*root).fileName().toHtmlEscaped()), header);
    name->setToolTip(*root);
    headerRow->addWidget(rootTick);
    headerRow->addWidget(name, 1);
    column->addWidget(header);
    for (const QString &file : direct)
        column->addWidget(card(file, 0));
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        auto *group = new GlassContainer(list, 12);
        auto *groupColumn = new QVBoxLayout(group);
        // The header shows the subfolder name in upper case and its file count; a subfolder
        // "clips" with 3 files reads "📁 CLIPS   3". Clicking the header toggles the group just as
        // its tick does.
        auto *groupHeader = new QPushButton(QStringLiteral("📁 %1   %2").arg(it.key().toUpper()).arg(it.value().size()), group);
        groupHeader->setFlat(true);
        const QStringList members = it.value();
        connect(groupHeader, &QPushButton::clicked, this,
                [this, members] { FileSelection::_toggleSubfolderSelection(_state, members); });
        auto *headerLine = new QHBoxLayout;
        auto *groupTick = new TickBox(group);
        groupTick->setTickState(tickState(_state._selectedFiles, members));
        connect(groupTick, &QAbstractButton::clicked, this,
                [this, members] { FileSelection::_toggleSubfolderSelection(_state, members); });
        headerLine->addWidget(groupTick);
        headerLine->addWidget(groupHeader, 1);
        groupColumn->addLayout(headerLine);
        for (const QString &file : members)
            groupColumn->addWidget(card(file, 12));
        column->addWidget(group);
    }
    column->addStretch(1);
    // QScrollArea deletes the widget it held before, so cards from earlier rebuilds do not pile
    // up.
    _scroll->setWidget(list);
}

} // namespace quenlith::home
