#include "ReviewFrame.h"

#include "AiTabContent.h"
#include "TranscriptEditing.h"
#include "TranscriptFollower.h"
#include "TranscriptRowsView.h"
#include "core/DiagnosticLog.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "core/TranscriptFormat.h"
#include "platform/Platform.h"
#include "services/TranscriptionService.h"
#include "store/RecordKeys.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"
#include "ui/Theme.h"
#include "ui/home/AiTabRun.h"
#include "ui/home/CenteredNotice.h"
#include "ui/home/FileListRules.h"
#include "ui/home/HomePageState.h"
#include "ui/home/PageActions.h"
#include "ui/widgets/Icons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenlith::review {

namespace {

const QStringList kTabKeys{QStringLiteral("transcript"), QStringLiteral("summary"), QStringLiteral("translation")};
const QStringList kTabLabels{QStringLiteral("Transcript"), QStringLiteral("Summary"), QStringLiteral("Translation")};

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

ReviewFrame::ReviewFrame(home::HomePageState &state, home::PageActions &actions, QWidget *parent)
    : QWidget(parent), _state(state), _editing(actions.editing), _title(new QLabel(this)), _subtitle(new QLabel(this)),
      _timestamps(actionButton(QStringLiteral("toggleTimestamps"), QStringLiteral("Toggle Timestamps"), this)),
      _edit(actionButton(QStringLiteral("editText"), QStringLiteral("Edit Text"), this)),
      _copy(actionButton(QStringLiteral("copyText"), QStringLiteral("Copy to Clipboard"), this)),
      _regenerate(actionButton(QStringLiteral("regenerateSummary"), QStringLiteral("Regenerate Summary"), this)),
      _notice(new QLabel(this)),
      _content(new QStackedWidget(this)), _rowsModel(new TranscriptRowsModel(state, this)),
      _rows(new TranscriptRowsView(state, *_rowsModel, this)), _plain(textView(QStringLiteral("plainTranscript"), this)),
      _editorView(new QPlainTextEdit(this)),
      _placeholder(new home::CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {}, this)),
      _summary(new AiTabContent(home::AiKind::summary, state, actions.ai, actions.llama, this)),
      _translation(new AiTabContent(home::AiKind::translation, state, actions.ai, actions.llama, this))
{
    TranscriptFollower &follower = actions.follower;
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
    for (int i = 0; i < kTabKeys.size(); ++i) {
        auto *tab = new QToolButton(this);
        tab->setObjectName(kTabKeys[i] + QStringLiteral("Tab"));
        tab->setText(kTabLabels[i]);
        tab->setToolTip(kTabLabels[i]);
        tab->setAccessibleName(kTabLabels[i]);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        const QString key = kTabKeys[i];
        // On toggling, not clicking: assistive technologies toggle a checkable
        // button without a click. A tab whose state differs from the open tab
        // was chosen (or, the open one, clicked again); refresh() sets them back.
        connect(tab, &QToolButton::toggled, this, [this, key](bool checked) {
            if (checked != (key == _state._activeTab))
                switchTab(key);
        });
        tabRow->addWidget(tab);
        _tabs << tab;
    }
    tabRow->addStretch(1);
    tabRow->addWidget(_timestamps);
    tabRow->addWidget(_edit);
    tabRow->addWidget(_copy);
    tabRow->addWidget(_regenerate);
    column->addSpacing(6);
    column->addLayout(tabRow);

    _notice->setObjectName(QStringLiteral("settingsChangedNotice"));
    _notice->setText(QStringLiteral("ℹ️  Settings changed, click Transcribe to update"));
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
    column->addWidget(_content, 1);

    connect(_timestamps, &QToolButton::clicked, this, [this] {
        _state._showTimestamps = !_state._showTimestamps;
        emit _state.reviewChanged();
    });
    connect(_edit, &QToolButton::clicked, this, [this] {
        if (_state._isEditing)
            _editing._saveEditedText();
        else
            _editing._initializeEditingControllers();
    });
    connect(_copy, &QToolButton::clicked, &_editing, &TranscriptEditing::_copyTranscription);
    connect(_regenerate, &QToolButton::clicked, &actions.ai, &home::AiTabRun::regenerateSummary);
    connect(_translation, &AiTabContent::seekRequested, &follower, &TranscriptFollower::seekRequested);
    auto *save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (_state._isEditing)
            _editing._saveEditedText();
    });
    // Escape in the editor leaves the edit (asking first when something is unsaved).
    auto *leave = new QShortcut(QKeySequence(Qt::Key_Escape), _editorView);
    leave->setContext(Qt::WidgetShortcut);
    connect(leave, &QShortcut::activated, this, [this] {
        // The guard is a parameter: the coroutine's frame keeps it, not the lambda's.
        [](QPointer<ReviewFrame> self) -> QCoro::Task<> {
            if (self && co_await self->_editing.confirmLeaving() && self)
                self->refresh();
        }(this);
    });

    connect(_rows, &TranscriptRowsView::rowClicked, &follower, &TranscriptFollower::rowClicked);
    connect(_rows, &TranscriptRowsView::userScrolled, &follower, &TranscriptFollower::_onUserScroll);
    connect(&follower, &TranscriptFollower::_scrollToSegment, _rows, &TranscriptRowsView::scrollToRow);
    connect(&state, &home::HomePageState::reviewChanged, this, &ReviewFrame::refresh);
    connect(&state, &home::HomePageState::libraryChanged, this, [this] {
        // A finished transcription changes what the open file shows.
        if (_state._selectedFilePath && !_state._isEditing)
            refresh();
    });
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &ReviewFrame::refresh);
}

QToolButton *ReviewFrame::tab(const QString &key) const
{
    const qsizetype at = kTabKeys.indexOf(key);
    return at < 0 ? nullptr : _tabs[at];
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

void ReviewFrame::switchTab(const QString &key)
{
    [](QPointer<ReviewFrame> self, QString next) -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool leave = co_await self->_editing.confirmLeaving();
        if (!self || !leave) {
            if (self)
                self->refresh(); // the tab buttons show the tab still open
            co_return;
        }
        home::HomePageState &state = self->_state;
        if (state._activeTab == QStringLiteral("summary") && next != state._activeTab) {
            state._summaryText.reset();
            state._isGeneratingSummary = false;
        }
        if (state._activeTab == QStringLiteral("translation") && next != state._activeTab) {
            state._translationText.reset();
            state._isTranslatingText = false;
        }
        state.followAiDrafts(state._selectedFilePath);
        state._activeTab = next;
        emit state.reviewChanged();
    }(this, key);
}

QString ReviewFrame::dateText(home::HomePageState &state, const QString &path, const std::optional<QString> &transcript)
{
    if (transcript) {
        if (const auto written = TranscriptView::_extractTranscriptionTimestamp(*transcript))
            if (const auto date = TranscriptView::parseTranscriptionDate(*written))
                return TranscriptFormat::formatTranscriptionDate(*date);
    }
    const QFileInfo file(path);
    if (file.exists() && file.lastModified().isValid())
        return TranscriptView::_formatFileDate(file.lastModified(), Platform::clock().now());
    return QStringLiteral("Unknown date");
}

void ReviewFrame::refresh()
{
    if (!_state._selectedFilePath)
        return;
    const QString path = *_state._selectedFilePath;
    const std::optional<QString> transcript = TranscriptEditing::_getTranscriptionSync(_state, path);
    _title->setText(QFileInfo(path).fileName());
    std::optional<double> duration;
    for (const auto &entry : _state.transcriptionService().queue())
        if (entry->file == path)
            duration = entry->duration;
    // The language the file was transcribed in, as stored with it.
    QString language = _state._viewedLanguage.value_or(QString());
    if (const RecordStore *metadata = _state.stores().find(StoreNames::kFileMetadata)) {
        try {
            language = metadata->get(RecordKeys::language(getFileKey(path))).value_or(language);
        } catch (const std::exception &) {
        }
    }
    const std::optional<Language> known = getLanguageByIsoCode(language);
    _subtitle->setText(QStringLiteral("%1 • %2 • %3")
                           .arg(dateText(_state, path, transcript), home::FileListRules::_formatDuration(duration),
                                known ? known->name : QStringLiteral("Unknown")));

    const Theme::Palette &p = Theme::palette();
    for (int i = 0; i < _tabs.size(); ++i) {
        const bool active = kTabKeys[i] == _state._activeTab;
        _tabs[i]->setChecked(active);
        _tabs[i]->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 14px; padding: 6px 14px; color: %1; font-weight: %2; }"
                                               "QToolButton:checked { background: %3; color: %4; }"
                                               "QToolButton:hover { background: %5; }")
                                    .arg(p.text.name(), active ? QStringLiteral("700") : QStringLiteral("500"),
                                         Theme::cssColor(p.accentSoft), p.dark ? p.accentHover.name() : p.accent.name(),
                                         Theme::cssColor(p.glassFill)));
    }
    const bool transcriptTab = _state._activeTab == QStringLiteral("transcript");
    const bool hasContent = transcriptTab                                 ? transcript.has_value()
                            : _state._activeTab == QStringLiteral("summary") ? !TranscriptEditing::shownSummary(_state).isEmpty()
                                                                           : !TranscriptEditing::shownTranslation(_state).isEmpty();
    // A text being written is not edited meanwhile: each piece would replace the edit.
    const bool writing = (_state._activeTab == QStringLiteral("summary") && _state._isGeneratingSummary) ||
                         (_state._activeTab == QStringLiteral("translation") && _state._isTranslatingText);
    _timestamps->setVisible(transcriptTab && hasContent);
    _timestamps->setIcon(Icons::icon(_state._showTimestamps ? Icons::Glyph::Timer : Icons::Glyph::TimerOff, p.mutedText));
    _edit->setVisible(hasContent && !writing);
    _edit->setIcon(Icons::icon(_state._isEditing ? Icons::Glyph::Check : Icons::Glyph::Pencil,
                               _state._isEditing ? p.success : p.mutedText));
    const QString editTip = _state._isEditing ? QStringLiteral("Save Changes") : QStringLiteral("Edit Text");
    _edit->setToolTip(editTip);
    _edit->setAccessibleName(editTip);
    _copy->setVisible(hasContent);
    _copy->setIcon(Icons::icon(Icons::Glyph::Copy, p.mutedText));
    // Regenerate would replace the text being edited.
    _regenerate->setVisible(_state._activeTab == QStringLiteral("summary") && hasContent);
    _regenerate->setEnabled(!_state._isEditing && !_state._isGeneratingSummary);
    _regenerate->setIcon(_regenerate->isEnabled() ? Icons::icon(Icons::Glyph::Refresh, p.purple)
                                                  : Icons::offIcon(Icons::Glyph::Refresh));
    _notice->setVisible(_state._settingsChanged && transcriptTab);
    rebuildContent();
}

void ReviewFrame::rebuildContent()
{
    const QString path = *_state._selectedFilePath;
    if (_state._isEditing) {
        _content->setCurrentWidget(_editorView);
        return;
    }
    const std::optional<QString> transcript = TranscriptEditing::_getTranscriptionSync(_state, path);
    if (_state._activeTab != QStringLiteral("transcript")) {
        AiTabContent *content = _state._activeTab == QStringLiteral("summary") ? _summary : _translation;
        content->refresh(transcript);
        _content->setCurrentWidget(content);
        return;
    }
    if (!transcript) {
        _state._segments.clear();
        _builtFor.clear();
        _content->setCurrentWidget(_placeholder);
        return;
    }
    const QString processed = TranscriptView::_processTranscriptionText(*transcript, _state._showTimestamps);
    const QString builtFor = path + QChar(0) + QString::number(_state._showTimestamps) + QChar(0) + processed;
    if (builtFor == _builtFor) {
        _content->setCurrentWidget(_state._segments.isEmpty() ? static_cast<QWidget *>(_plain) : _rows);
        return; // nothing changed: the rows, the scroll position and the highlight stay
    }
    _builtFor = builtFor;
    const QList<TranscriptLine> rows = _state._showTimestamps ? TranscriptView::rowsOf(processed) : QList<TranscriptLine>();
    _state._segments = rows;
    if (rows.isEmpty()) {
        _plain->setHtml(withLineHeight(processed, _state._showTimestamps ? 160 : 180));
        _content->setCurrentWidget(_plain);
        return;
    }
    _rowsModel->setRows(rows);
    _content->setCurrentWidget(_rows);
}

} // namespace quenlith::review
