#include "ReviewFrame.h"

#include "FindBar.h"
#include "ShownTextFinder.h"

#include "AiDrafts.h"
#include "AiTabContent.h"
#include "PlaybackController.h"
#include "ReviewTabs.h"
#include "ReviewTexts.h"
#include "TranscriptEditing.h"
#include "TranscriptFollower.h"
#include "TranscriptRowsView.h"
#include "core/DiagnosticLog.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "core/TranscriptFormat.h"
#include "platform/Platform.h"
#include "services/transcription/TranscriptionService.h"
#include "services/records/FileFacts.h"
#include "services/records/Records.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "ui/Theme.h"
#include "ui/widgets/CenteredNotice.h"
#include "ui/library/FileListRules.h"
#include "ui/status/FileActivity.h"
#include "ui/widgets/Icons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quenlith::review {

namespace {

QToolButton *actionButton(const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedSize(34, 34);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QTextBrowser *textView(const QString &name, QWidget *parent)
{
    auto *view = new QTextBrowser(parent);
    view->setObjectName(name);
    view->setFrameShape(QFrame::NoFrame);
    view->setOpenLinks(false);
    view->setFont(Theme::font(11.5));
    view->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    return view;
}

// Plain text with a line height, for the text views.
QString withLineHeight(const QString &text, int percent)
{
    return QStringLiteral("<div style=\"line-height:%1%; white-space: pre-wrap;\">%2</div>").arg(percent).arg(text.toHtmlEscaped());
}

} // namespace

ReviewFrame::ReviewFrame(const Parts &parts, QWidget *parent)
    : QWidget(parent), _review(parts.review), _texts(parts.texts), _editing(parts.editing), _service(parts.service),
      _records(parts.records), _drafts(parts.drafts), _title(new QLabel(this)), _subtitle(new QLabel(this)),
      _timestamps(actionButton(QStringLiteral("toggleTimestamps"), QStringLiteral("Toggle Timestamps"), this)),
      _edit(actionButton(QStringLiteral("editText"), QStringLiteral("Edit Text"), this)),
      _copy(actionButton(QStringLiteral("copyText"), QStringLiteral("Copy to Clipboard"), this)),
      _regenerate(actionButton(QStringLiteral("regenerateSummary"), QStringLiteral("Regenerate Summary"), this)),
      _notice(new QLabel(this)), _content(new QStackedWidget(this)),
      _rowsModel(new TranscriptRowsModel(parts.review, parts.playback, this)),
      _rows(new TranscriptRowsView(*_rowsModel, this)), _plain(textView(QStringLiteral("plainTranscript"), this)),
      _editorView(new QPlainTextEdit(this)),
      _placeholder(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {}, this)),
      _summary(new AiTabContent(AiKind::summary, parts.review, parts.texts, parts.drafts, parts.llama, this)),
      _translation(new AiTabContent(AiKind::translation, parts.review, parts.texts, parts.drafts, parts.llama, this)),
      _findBar(new FindBar(this))
{
    TranscriptFollower &follower = parts.follower;
    PlaybackController &playback = parts.playback;
    setObjectName(QStringLiteral("reviewFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 8);
    column->setSpacing(6);
    _title->setObjectName(QStringLiteral("reviewTitle"));
    _title->setFont(Theme::font(16, QFont::Bold));
    _title->setWordWrap(true);
    _title->setMaximumHeight(QFontMetrics(_title->font()).lineSpacing() * 2 + 4);
    _subtitle->setObjectName(QStringLiteral("reviewSubtitle"));
    _subtitle->setProperty("muted", true);
    column->addWidget(_title);
    column->addWidget(_subtitle);

    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(6);
    _tabs = new ReviewTabs(this);
    connect(_tabs, &ReviewTabs::chosen, this, &ReviewFrame::switchTab);
    tabRow->addWidget(_tabs);
    tabRow->addStretch(1);
    tabRow->addWidget(_timestamps);
    tabRow->addWidget(_edit);
    tabRow->addWidget(_copy);
    tabRow->addWidget(_regenerate);
    column->addSpacing(6);
    column->addLayout(tabRow);

    _notice->setObjectName(QStringLiteral("settingsChangedNotice"));
    _notice->setText(QStringLiteral("ℹ️  Settings changed, click Transcribe to update"));
    _notice->setAccessibleName(QStringLiteral("Settings changed, click Transcribe to update")); // the sign not read out
    _notice->setStyleSheet(QStringLiteral("background: rgba(234, 88, 12, 0.12); color: #C2410C; border-radius: 10px; padding: 8px 12px;"));
    column->addWidget(_notice);

    _editorView->setObjectName(QStringLiteral("textEditor"));
    _editorView->setAccessibleName(QStringLiteral("Text editor"));
    // The editor shows the edit's one document for as long as both exist.
    _editorView->setDocument(_editing.document());
    connect(&_editing, &QObject::destroyed, _editorView, [view = _editorView] { view->setDocument(nullptr); });
    _editorView->setFrameShape(QFrame::NoFrame);
    _editorView->setFont(Theme::font(11.5));
    _editorView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    _placeholder->setObjectName(QStringLiteral("reviewPlaceholder"));
    for (QWidget *page : std::initializer_list<QWidget *>{_rows, _plain, _editorView, _placeholder, _summary, _translation})
        _content->addWidget(page);
    column->addWidget(_findBar);
    column->addWidget(_content, 1);
    _finder = new ShownTextFinder({*_findBar, *_rowsModel, *_rows, *_editorView, parts.follower,
                              [this]() -> QTextEdit * {
                                  QWidget *page = _content->currentWidget();
                                  if (page == _plain)
                                      return _plain;
                                  if (page == _summary)
                                      return _summary->textView();
                                  if (page == _translation)
                                      return _translation->textView();
                                  return nullptr;
                              },
                              [this] { return shownContent(); }},
                             this);
    // While the keyboard is in the review pane (in the library, Ctrl+F is the library's search).
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &ReviewFrame::openFind);
    // Back to the text the bar was over.
    connect(_findBar, &FindBar::closed, this, [this] { _content->currentWidget()->setFocus(Qt::OtherFocusReason); });

    connect(_timestamps, &QToolButton::clicked, this, [this] { _review.setShowsTimestamps(!_review.showsTimestamps()); });
    connect(_edit, &QToolButton::clicked, this, [this] {
        if (_review.isEditing())
            _editing.saveEdit();
        else if (!shownFileIsTranscribing())
            _editing.startEditing();
    });
    connect(_copy, &QToolButton::clicked, &_editing, &TranscriptEditing::copyShownText);
    connect(_regenerate, &QToolButton::clicked, this, &ReviewFrame::regenerateRequested);
    connect(_translation, &AiTabContent::seekRequested, &playback, &PlaybackController::seek);
    auto *save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (_review.isEditing())
            _editing.saveEdit();
    });
    // Escape in the editor leaves the edit (asking first when something is unsaved).
    auto *leave = new QShortcut(QKeySequence(Qt::Key_Escape), _editorView);
    leave->setContext(Qt::WidgetShortcut);
    connect(leave, &QShortcut::activated, this, [this] {
        // The guard is a parameter: the coroutine's frame keeps it, not the lambda's.
        [](QPointer<ReviewFrame> self) -> QCoro::Task<> {
            if (!self)
                co_return;
            const bool leave = co_await self->_editing.confirmLeaving();
            if (leave && self)
                self->refresh();
        }(this);
    });

    connect(_rows, &TranscriptRowsView::rowClicked, &follower, &TranscriptFollower::rowClicked);
    connect(_rows, &TranscriptRowsView::wordClicked, &follower, &TranscriptFollower::wordClicked);
    connect(_rows, &TranscriptRowsView::userScrolled, &follower, &TranscriptFollower::pauseFollowing);
    connect(&follower, &TranscriptFollower::scrollToRowRequested, _rows, &TranscriptRowsView::scrollToRow);
    _rows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_rows, &QWidget::customContextMenuRequested, this, &ReviewFrame::showRowMenu);
    // After the shown file's rows: its text is there to be found in.
    connect(&_review, &ReviewState::findRequestChanged, this, [this] {
        const std::optional<QString> words = _review.findRequest();
        if (!words || !_review.shownFile())
            return;
        _review.setFindRequest(std::nullopt);
        _finder->open(*words);
    });
    for (auto changed : {&ReviewState::shownFileChanged, &ReviewState::tabChanged, &ReviewState::timestampsChanged,
                         &ReviewState::editingChanged, &ReviewState::settingsChangedChanged})
        connect(&_review, changed, this, &ReviewFrame::refresh);
    // What concerns the open file: its transcription's progress (a finished
    // one changes its text), a stored result, a draft that begins or ends.
    connect(&_service.mediaQueue(), &MediaQueue::entryChanged, this, [this](const std::shared_ptr<VideoFile> &entry) {
        if (entry->file == _review.shownFile() && !_review.isEditing())
            refresh();
    });
    const auto fileChanged = [this](const QString &path) {
        if (path == _review.shownFile() && !_review.isEditing())
            refresh();
    };
    connect(&parts.activity, &status::FileActivity::fileChanged, this, fileChanged);
    // Its transcript stored again (its speakers labelled after the run), or its speakers renamed.
    connect(&_records.transcripts(), &TranscriptRecords::transcriptStored, this, fileChanged);
    connect(&_records.speakers(), &SpeakerRecords::namesChanged, this, fileChanged);
    // Another language: the Translation tab shows that language's translation
    // (or its run, or the offer to write one), and the subtitle its name.
    connect(&_service, &TranscriptionService::engineChanged, this, [this] {
        if (_service.engineHost().currentLanguage() == _language)
            return;
        _language = _service.engineHost().currentLanguage();
        if (_review.shownFile() && !_review.isEditing())
            refresh();
    });
    connect(&_drafts, &AiDrafts::draftsChanged, this, [this](AiKind, const QString &path) {
        if (path == _review.shownFile())
            refresh();
    });
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &ReviewFrame::refresh);
}

QToolButton *ReviewFrame::tab(ReviewTab tab) const
{
    return _tabs->button(tab);
}

bool ReviewFrame::shownFileIsTranscribing() const
{
    const std::optional<QString> shown = _review.shownFile();
    for (const std::shared_ptr<VideoFile> &entry : _service.queue())
        if (entry->file == shown)
            return entry->status == TranscriptionStatus::processing;
    return false;
}

QString ReviewFrame::shownContent() const
{
    QWidget *page = _content->currentWidget();
    if (page == _rows)
        return QStringLiteral("rows");
    if (page == _plain)
        return QStringLiteral("plain");
    if (page == _editorView)
        return QStringLiteral("editor");
    if (page == _summary)
        return QStringLiteral("summary");
    if (page == _translation)
        return QStringLiteral("translation");
    return QStringLiteral("placeholder");
}

void ReviewFrame::switchTab(ReviewTab tab)
{
    [](QPointer<ReviewFrame> self, ReviewTab next) -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool leave = co_await self->_editing.confirmLeaving();
        if (!self)
            co_return;
        if (leave)
            self->_review.setTab(next);
        self->refresh(); // the tab buttons show the open tab
    }(this, tab);
}

QString ReviewFrame::dateText(const QString &path, const std::optional<QString> &transcript)
{
    if (transcript) {
        if (const auto written = TranscriptView::timestampText(*transcript))
            if (const auto date = TranscriptView::parseTranscriptionDate(*written))
                return TranscriptFormat::formatTranscriptionDate(*date);
    }
    const QFileInfo file(path);
    if (file.exists() && file.lastModified().isValid())
        return TranscriptView::relativeDate(file.lastModified(), Platform::clock().now());
    return QStringLiteral("Unknown date");
}

void ReviewFrame::refresh()
{
    if (!_review.shownFile())
        return;
    const QString path = *_review.shownFile();
    const std::optional<QString> transcript = _texts.transcript(path);
    _title->setText(QFileInfo(path).fileName());
    std::optional<double> duration;
    for (const auto &entry : _service.queue())
        if (entry->file == path)
            duration = entry->duration;
    // The language the file was transcribed in, as stored with it.
    QString language = _review.languageOfShownFile().value_or(QString());
    language = _records.fileFacts().language(path).value_or(language);
    const std::optional<Language> known = getLanguageByIsoCode(language);
    _subtitle->setText(QStringLiteral("%1 • %2 • %3")
                           .arg(dateText(path, transcript), library::FileListRules::durationText(duration),
                                known ? known->name : QStringLiteral("Unknown")));

    const Theme::Palette &p = Theme::palette();
    _tabs->setCurrent(_review.tab());
    for (ReviewTab each : {ReviewTab::Transcript, ReviewTab::Summary, ReviewTab::Translation}) {
        const bool active = each == _review.tab();
        _tabs->button(each)->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 14px; padding: 6px 14px; color: %1; font-weight: %2; }"
                                               "QToolButton:checked { background: %3; color: %4; }"
                                               "QToolButton:hover { background: %5; }")
                                    .arg(p.text.name(), active ? QStringLiteral("700") : QStringLiteral("500"),
                                         Theme::cssColor(p.accentSoft), p.dark ? p.accentHover.name() : p.accent.name(),
                                         Theme::cssColor(p.glassFill)));
    }
    const ReviewTab tab = _review.tab();
    const bool transcriptTab = tab == ReviewTab::Transcript;
    const bool hasContent = transcriptTab               ? transcript.has_value()
                            : tab == ReviewTab::Summary ? !_texts.summary(path).isEmpty()
                                                        : !_texts.translation(path).isEmpty();
    // A text being written is not edited meanwhile: each piece would replace the edit.
    const bool writing = !transcriptTab &&
                         _texts.shownDraft(tab == ReviewTab::Summary ? AiKind::summary : AiKind::translation, path);
    const bool editing = _review.isEditing();
    _timestamps->setVisible(transcriptTab && hasContent);
    _timestamps->setIcon(Icons::icon(_review.showsTimestamps() ? Icons::Glyph::Timer : Icons::Glyph::TimerOff, p.mutedText));
    _edit->setVisible(hasContent && !writing);
    // A transcript being made again would overwrite the edit, or the edit it.
    const bool transcribing = transcriptTab && !editing && shownFileIsTranscribing();
    _edit->setEnabled(!transcribing);
    _edit->setIcon(transcribing ? Icons::offIcon(Icons::Glyph::Pencil)
                                : Icons::icon(editing ? Icons::Glyph::Check : Icons::Glyph::Pencil,
                                              editing ? p.success : p.mutedText));
    const QString editTip = editing ? QStringLiteral("Save Changes") : QStringLiteral("Edit Text");
    _edit->setToolTip(transcribing ? QStringLiteral("Edit Text: not while this file is being transcribed") : editTip);
    _edit->setAccessibleName(editTip);
    _edit->setAccessibleDescription(transcribing ? QStringLiteral("Not while this file is being transcribed") : QString());
    _copy->setVisible(hasContent);
    _copy->setIcon(Icons::icon(Icons::Glyph::Copy, p.mutedText));
    // Regenerate would replace the text being edited.
    _regenerate->setVisible(tab == ReviewTab::Summary && hasContent);
    _regenerate->setEnabled(!editing && !_drafts.has(AiKind::summary, path));
    _regenerate->setIcon(_regenerate->isEnabled() ? Icons::icon(Icons::Glyph::Refresh, p.purple)
                                                  : Icons::offIcon(Icons::Glyph::Refresh));
    _notice->setVisible(_review.settingsChanged() && transcriptTab);
    rebuildContent();
    _finder->contentChanged();
}

void ReviewFrame::openFind()
{
    if (_review.shownFile())
        _finder->open();
}

void ReviewFrame::rebuildContent()
{
    const QString path = *_review.shownFile();
    if (_review.isEditing()) {
        _content->setCurrentWidget(_editorView);
        return;
    }
    const std::optional<QString> transcript = _texts.transcript(path);
    if (_review.tab() != ReviewTab::Transcript) {
        AiTabContent *content = _review.tab() == ReviewTab::Summary ? _summary : _translation;
        content->refresh(transcript);
        _content->setCurrentWidget(content);
        return;
    }
    if (!transcript) {
        _review.setRows({});
        _builtFor.clear();
        _content->setCurrentWidget(_placeholder);
        return;
    }
    const bool markers = _review.showsTimestamps();
    const QString processed = TranscriptView::shownBody(*transcript, markers);
    // The speakers' names are part of what is shown: a rename rebuilds the rows.
    QStringList names;
    for (const auto &[number, name] : _records.speakers().names(path).asKeyValueRange())
        names << QString::number(number) + QLatin1Char('=') + name;
    names.sort();
    const QString builtFor = path + QChar(0) + QString::number(markers) + QChar(0) + processed + QChar(0) +
                             names.join(QChar(1));
    if (builtFor == _builtFor) {
        _content->setCurrentWidget(_review.rows().isEmpty() ? static_cast<QWidget *>(_plain) : _rows);
        return; // nothing changed: the rows, the scroll position and the highlight stay
    }
    _builtFor = builtFor;
    QList<TranscriptLine> rows = markers ? TranscriptView::rowsOf(processed) : QList<TranscriptLine>();
    labelRows(rows, path);
    _review.setRows(rows);
    if (rows.isEmpty()) {
        _plain->setHtml(withLineHeight(processed, markers ? 160 : 180));
        _content->setCurrentWidget(_plain);
        return;
    }
    _rowsModel->setRows(rows);
    _content->setCurrentWidget(_rows);
}

void ReviewFrame::labelRows(QList<TranscriptLine> &rows, const QString &path) const
{
    const std::optional<Segments> segments = _records.transcripts().segments(path);
    if (!segments)
        return;
    const bool labelled = std::any_of(segments->cbegin(), segments->cend(), [](const Segment &s) { return s.speaker.has_value(); });
    const SpeakerNames names = labelled ? _records.speakers().speakerNames(path) : SpeakerNames();
    // Each timed row is the next segment with text whose marker it carries
    // (the body has one line per segment); rows an edit made keep no speaker.
    qsizetype next = 0;
    for (TranscriptLine &row : rows) {
        if (!row.timed)
            continue;
        while (next < segments->size() && (*segments)[next].text.trimmed().isEmpty())
            ++next;
        if (next >= segments->size())
            break;
        const Segment &segment = (*segments)[next];
        if (std::abs(std::round(segment.start) - row.time) > 1.0)
            continue;
        if (labelled) {
            row.speaker = segment.speaker;
            row.speakerName = names.of(segment.speaker);
        }
        row.words = segment.words;
        ++next;
    }
}

void ReviewFrame::showRowMenu(const QPoint &at)
{
    const QModelIndex index = _rows->indexAt(at);
    const std::optional<QString> path = _review.shownFile();
    if (!index.isValid() || !path || index.row() >= _review.rows().size())
        return;
    const TranscriptLine &row = _review.rows()[index.row()];
    if (!row.speaker)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int speaker = *row.speaker;
    const QString name = row.speakerName;
    menu->addAction(tr("Rename “%1”…").arg(name), this,
                    [this, file = *path, speaker, name] { askSpeakerName(file, speaker, name); });
    menu->popup(_rows->viewport()->mapToGlobal(at));
}

void ReviewFrame::askSpeakerName(const QString &path, int speaker, const QString &name)
{
    auto *dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Rename Speaker"));
    dialog->setLabelText(tr("The name of “%1” everywhere in this transcript:").arg(name));
    dialog->setTextValue(name);
    connect(dialog, &QInputDialog::textValueSelected, this, [this, path, speaker](const QString &given) {
        const QString trimmed = given.simplified();
        if (trimmed.isEmpty())
            return;
        emit speakerRenamed(path, speaker, trimmed);
        refresh();
    });
    dialog->open();
}

} // namespace quenlith::review
