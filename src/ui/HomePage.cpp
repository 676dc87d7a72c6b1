/*
 * Builds the main page as a stack: the bottom page hosts a body that shows initialization, a
 * failure or the workspace, and further screens such as settings are pushed above it. All helpers
 * share one HomePageState. Its bodyChanged signal rebuilds the body, and its message signals show
 * floating bars. The destructor deletes every stacked page before disposing the state they read.
 */
#include "HomePage.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "home/ActionToolbar.h"
#include "home/AiBatchRun.h"
#include "home/AiTabRun.h"
#include "home/BodyViews.h"
#include "home/ExportRun.h"
#include "home/HomePageState.h"
#include "home/FileContextMenu.h"
#include "home/LlamaSetup.h"
#include "home/MediaAdder.h"
#include "home/ModelDownloadWatcher.h"
#include "home/PageActions.h"
#include "home/SettingsChoice.h"
#include "home/TranscriptionRun.h"
#include "home/WindowTitleFollower.h"
#include "review/PlaybackController.h"
#include "review/TranscriptEditing.h"
#include "review/TranscriptFollower.h"
#include "home/PaneFaults.h"
#include "home/WorkspaceView.h"
#include "review/PlaybackCache.h"
#include "screens/SettingsScreen.h"
#include "widgets/FloatingMessage.h"
#include "widgets/SuccessMessage.h"

#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>

namespace quenlith {

using namespace home;

HomePage::HomePage(StoreRegistry &stores, std::unique_ptr<HomeServices> services, QWidget *parent)
    : QStackedWidget(parent), _state(std::make_unique<HomePageState>(stores, std::move(services)))
{
    setObjectName(QStringLiteral("homePage"));
    // Each helper works on the shared state; they are all created before PageActions, which holds
    // references to them, and before the first body build, which hands those actions to the
    // workspace.
    _adder = new MediaAdder(*_state, this);
    _settings = new SettingsChoice(*_state, this, this);
    _run = new TranscriptionRun(*_state, *_settings, this, this);
    _menus = new FileContextMenu(*_state, this, this);
    _playback = new review::PlaybackController(*_state, this);
    _follower = new review::TranscriptFollower(*_state, this);
    _editing = new review::TranscriptEditing(*_state, this);
    _ai = new AiTabRun(*_state, this);
    _batch = new AiBatchRun(*_state, this);
    _llama = new LlamaSetup(*_state, this);
    // Playback positions move the active transcript segment, and a seek requested from the
    // transcript moves playback.
    connect(_playback, &review::PlaybackController::positionReported, _follower,
            &review::TranscriptFollower::_updateActiveSegment);
    connect(_follower, &review::TranscriptFollower::seekRequested, _playback, &review::PlaybackController::seek);
    _actions = std::make_unique<PageActions>(
        PageActions{*_adder, *_menus, *_settings, *_run, *_playback, *_follower, *_editing, *_ai, *_batch, *_llama});
    _downloads = new ModelDownloadWatcher(*_state, this, this);
    _exports = new ExportRun(*_state, this, this);
    new WindowTitleFollower(*_state, this, this);
    // Ctrl+T starts a transcription from anywhere in the window, not only while this page has
    // focus.
    auto *transcribe = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    transcribe->setContext(Qt::WindowShortcut);
    connect(transcribe, &QShortcut::activated, _run, &TranscriptionRun::_startTranscription);
    _bodyHost = new QWidget(this);
    auto *column = new QVBoxLayout(_bodyHost);
    column->setContentsMargins(0, 0, 0, 0);
    addWidget(_bodyHost);
    connect(_state.get(), &HomePageState::bodyChanged, this, &HomePage::_buildBodySafe);
    connect(_state.get(), &HomePageState::messageRequested, this,
            [this](const QString &text, bool error) { FloatingMessage::showBar(this, text, error); });
    connect(_state.get(), &HomePageState::successRequested, this,
            [this](const QString &text, const QString &actionLabel, const std::function<void()> &action) {
                SuccessMessage::show(this, text, actionLabel, action);
            });
    // The state is initialized before the first body build, which the constructor runs itself.
    _state->initState();
    _buildBodySafe();
}

HomePage::~HomePage()
{
    // Screens go before the state they read.
    while (count() > 0) {
        // Pages are deleted one at a time from index 0 until the stack is empty, the body host and
        // any pushed screens included.
        QWidget *page = widget(0);
        removeWidget(page);
        delete page;
    }
    _state->dispose();
}

QWidget *HomePage::_buildBody()
{
    // The first matching case wins: initializing, then an initialization error with a retry, then
    // the workspace.
    if (_state->_isInitializing)
        return new InitializingView(_bodyHost);
    if (_state->_initError) {
        auto *failure = new FailureView(FailureView::Kind::Initialization, *_state->_initError, _bodyHost);
        connect(failure, &FailureView::retryRequested, _state.get(), [this] { _state->_initializeService(); });
        return failure;
    }
    // A recorded body fault throws here, so _buildBodySafe shows its build failure view instead of
    // a workspace.
    if (paneFaults().body)
        throw Failure(QStringLiteral("the workspace could not be built"));
    auto *workspace = new WorkspaceView(*_state, *_actions, _bodyHost);
    connect(workspace, &WorkspaceView::settingsRequested, this, &HomePage::showSettings);
    // The toolbar's export, summarize and translate requests are connected only when the toolbar
    // is an ActionToolbar.
    if (auto *toolbar = qobject_cast<ActionToolbar *>(workspace->toolbar())) {
        connect(toolbar, &ActionToolbar::exportRequested, _exports, &ExportRun::_showExportDialog);
        connect(toolbar, &ActionToolbar::summarizeRequested, _batch, &AiBatchRun::_startBatchSummarization);
        connect(toolbar, &ActionToolbar::translateRequested, _batch, &AiBatchRun::_startBatchTranslation);
    }
    return workspace;
}

void HomePage::_buildBodySafe()
{
    // The workspace stays as it is while the engine stays ready.
    if (_workspace && !_state->_isInitializing && !_state->_initError)
        return;
    QWidget *next = nullptr;
    try {
        next = _buildBody();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ UI Error: %1").arg(describe(error)));
        auto *failure = new FailureView(FailureView::Kind::Build, describe(error), _bodyHost);
        // The retry clears the error first, so the next build does not show the initialization
        // failure again.
        connect(failure, &FailureView::retryRequested, _state.get(), [this] {
            _state->_initError.reset();
            _state->_initializeService();
        });
        next = failure;
    }
    // qobject_cast gives null for initialization and failure views, so the early return on the
    // next bodyChanged keeps only a real workspace.
    _workspace = qobject_cast<WorkspaceView *>(next);
    if (_body) {
        _bodyHost->layout()->removeWidget(_body);
        // The old body leaves the layout now but is deleted only once control returns to the event
        // loop.
        _body->deleteLater();
    }
    _body = next;
    _bodyHost->layout()->addWidget(_body);
    _body->show();
}

namespace {

// The settings screen's cache clearing: a failure names what was left.
QCoro::Task<> clearPlaybackCache(home::HomePageState *state)
{
    const review::PlaybackCache::Outcome outcome = co_await review::PlaybackCache::_clearPlaybackCache(*state);
    // Only the count and the first failure are named; the failure leaves this task as an
    // exception.
    if (!outcome.failures.isEmpty())
        throw Failure(QStringLiteral("%1 file(s) could not be deleted: %2").arg(outcome.failures.size()).arg(outcome.failures.first()));
}

} // namespace

void HomePage::showSettings()
{
    // The hooks capture the state pointer, not this page; the settings screen is one of the pages
    // that the destructor deletes before the state is disposed.
    home::HomePageState *state = _state.get();
    SettingsScreen::Hooks hooks;
    hooks.onClearCache = [state] { return clearPlaybackCache(state); };
    hooks.preciseTimestamps = state->preciseTimestamps();
    hooks.onPreciseTimestampsChanged = [state](bool on) { state->setPreciseTimestamps(on); };
    pushScreen(new SettingsScreen(std::move(hooks)));
}

void HomePage::pushScreen(StackScreen *screen)
{
    addWidget(screen);
    setCurrentWidget(screen);
    // A pushed screen can push further screens; each back request removes only its own screen and
    // shows whatever page is then on top.
    connect(screen, &StackScreen::screenRequested, this, &HomePage::pushScreen);
    connect(screen, &StackScreen::backRequested, this, [this, screen] {
        // The page under it shows again, as it was left.
        removeWidget(screen);
        setCurrentIndex(count() - 1);
        screen->deleteLater();
    });
}

} // namespace quenlith
