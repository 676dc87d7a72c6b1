/*
 * Declares the main page as a QStackedWidget that is built from a StoreRegistry and takes
 * ownership of a HomeServices. It hands out its helpers as references: state, media adding,
 * transcription, settings, menus, downloads, exports, AI runs, Llama setup, playback, transcript
 * following and editing, and page actions. Other parts therefore reach one another through the
 * page. The state and the actions are owned through unique_ptr, and the other helpers are raw
 * pointers that start out null.
 */
#pragma once

#include "home/HomeServices.h"

#include <QStackedWidget>
#include <memory>

namespace quenlith {

class StackScreen;

class StoreRegistry;

namespace review {
class PlaybackController;
class TranscriptEditing;
class TranscriptFollower;
} // namespace review

namespace home {
class ExportRun;
class AiBatchRun;
class AiTabRun;
class FileContextMenu;
class LlamaSetup;
class HomePageState;
class MediaAdder;
class ModelDownloadWatcher;
class SettingsChoice;
class TranscriptionRun;
class WorkspaceView;
struct PageActions;
} // namespace home

// The main working page. Its body shows the engine's preparation, its
// failure, or the workspace (library pane, review pane, status bar). Screens
// opened from it (the information screens) are stacked over it.
class HomePage : public QStackedWidget {
    Q_OBJECT
public:
    HomePage(StoreRegistry &stores, std::unique_ptr<HomeServices> services, QWidget *parent = nullptr);
    // Defined out of line because the unique_ptr members point at types that are only
    // forward-declared here, and their deleters need the complete types where the destructor is
    // defined.
    ~HomePage() override;

    // Each accessor dereferences its pointer with no check, so it must only be called once that
    // member has been set.
    home::HomePageState &state() const { return *_state; }
    home::MediaAdder &mediaAdder() const { return *_adder; }
    home::TranscriptionRun &transcriptionRun() const { return *_run; }
    home::SettingsChoice &settingsChoice() const { return *_settings; }
    home::FileContextMenu &contextMenus() const { return *_menus; }
    home::ModelDownloadWatcher &downloadWatcher() const { return *_downloads; }
    home::ExportRun &exportRun() const { return *_exports; }
    home::AiTabRun &aiTabRun() const { return *_ai; }
    home::AiBatchRun &aiBatchRun() const { return *_batch; }
    home::LlamaSetup &llamaSetup() const { return *_llama; }
    review::PlaybackController &playback() const { return *_playback; }
    review::TranscriptFollower &follower() const { return *_follower; }
    review::TranscriptEditing &editing() const { return *_editing; }
    home::PageActions &actions() const { return *_actions; }
    // The workspace, once the engine is ready (else null).
    home::WorkspaceView *workspace() const { return _workspace; }

private:
    void _buildBodySafe();
    QWidget *_buildBody();
    void showSettings();
    void pushScreen(StackScreen *screen);

    std::unique_ptr<home::HomePageState> _state;
    home::MediaAdder *_adder = nullptr;
    home::SettingsChoice *_settings = nullptr;
    home::TranscriptionRun *_run = nullptr;
    home::FileContextMenu *_menus = nullptr;
    home::ModelDownloadWatcher *_downloads = nullptr;
    home::ExportRun *_exports = nullptr;
    home::AiTabRun *_ai = nullptr;
    home::AiBatchRun *_batch = nullptr;
    home::LlamaSetup *_llama = nullptr;
    review::PlaybackController *_playback = nullptr;
    review::TranscriptFollower *_follower = nullptr;
    review::TranscriptEditing *_editing = nullptr;
    std::unique_ptr<home::PageActions> _actions;
    QWidget *_bodyHost = nullptr;
    QWidget *_body = nullptr;
    home::WorkspaceView *_workspace = nullptr;
};

} // namespace quenlith
