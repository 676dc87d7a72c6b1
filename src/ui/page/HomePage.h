#pragma once

#include "ui/page/HomeServices.h"

#include <QStackedWidget>
#include <optional>
#include <memory>

namespace quenlith {
class LibrarySearch;

class StackScreen;
class Records;
enum class TranscriptionSwitch;

namespace status {
class FileActivity;
class PageStatus;
} // namespace status
namespace library {
class LibraryState;
}
namespace review {
class AiDrafts;
class PlaybackController;
class ReviewState;
class ReviewTexts;
class TranscriptEditing;
class TranscriptFollower;
} // namespace review
namespace runs {
class AiBatchRun;
class AiTabRun;
class EngineStartup;
class ExportRun;
class FileContextMenu;
class FileOpening;
class LlamaSetup;
class MediaAdder;
class LibraryTextSearch;
class ModelDownloadWatcher;
class SettingsChoice;
class TranscriptionRun;
class WorkGate;
} // namespace runs

namespace page {

struct PageParts;
class WorkspaceView;

// The main working page. It owns the page's services and puts the page
// together from parts that each own their state: what the page tells the
// person (status), the library pane's state, the review pane's state with the
// player and the edit, and the runs that span both panes. Its body shows the
// engine's preparation, its failure, or the workspace. Screens opened from it
// (the settings and information screens) are stacked over it.
class HomePage : public QStackedWidget {
    Q_OBJECT
public:
    HomePage(Records &records, std::unique_ptr<HomeServices> services, QWidget *parent = nullptr);
    ~HomePage() override;

    TranscriptionService &transcriptionService() const;
    LibrarySearch &librarySearch() const { return *_services->search; }
    LlamaService &llamaService() const;
    status::PageStatus &status() const { return *_status; }
    status::FileActivity &activity() const { return *_activity; }
    library::LibraryState &library() const { return *_library; }
    review::ReviewState &review() const { return *_review; }
    review::AiDrafts &drafts() const { return *_drafts; }
    review::PlaybackController &playback() const { return *_playback; }
    review::TranscriptFollower &follower() const { return *_follower; }
    review::TranscriptEditing &editing() const { return *_editing; }
    runs::WorkGate &gate() const { return *_gate; }
    runs::EngineStartup &startup() const { return *_startup; }
    runs::SettingsChoice &settingsChoice() const { return *_settings; }
    runs::MediaAdder &mediaAdder() const { return *_adder; }
    runs::FileOpening &opening() const { return *_opening; }
    runs::FileContextMenu &contextMenus() const { return *_menus; }
    runs::TranscriptionRun &transcriptionRun() const { return *_run; }
    runs::ExportRun &exportRun() const { return *_exports; }
    runs::AiTabRun &aiTabRun() const { return *_ai; }
    runs::AiBatchRun &aiBatchRun() const { return *_batch; }
    runs::LlamaSetup &llamaSetup() const { return *_llamaSetup; }
    runs::ModelDownloadWatcher &downloadWatcher() const { return *_downloads; }
    // The workspace, once the engine is ready (else null).
    WorkspaceView *workspace() const { return _workspace; }

    // The work a quit would end, said for the person ("A transcription is
    // running."), with what quitting now would cost; none when nothing runs.
    struct RunningWork {
        QString what;
        QString cost;
    };
    std::optional<RunningWork> runningWork() const;

    // A store opened late (another program let go of it): what it holds is drawn now.
    void recordsReloaded();

    // Whether the engine is asked for time markers from the speech itself
    // (kept with the settings; applied from the next file).
    // The transcription switches of the settings screen, stored and handed to the service.
    bool isSwitchedOn(TranscriptionSwitch which) const;
    void setSwitch(TranscriptionSwitch which, bool on);

private:
    void applySwitches();
    void _buildBodySafe();
    // Files handed from outside go into the library once the workspace shows;
    // without any, the library of the last session is listed again (once).
    void takeIncomingFiles();
    QWidget *_buildBody();
    void showSettings();
    void pushScreen(StackScreen *screen);

    Records &_records;
    std::unique_ptr<HomeServices> _services;
    status::PageStatus *_status;
    status::FileActivity *_activity;
    library::LibraryState *_library;
    review::ReviewState *_review;
    review::AiDrafts *_drafts;
    std::unique_ptr<review::ReviewTexts> _texts;
    runs::WorkGate *_gate;
    runs::EngineStartup *_startup;
    review::PlaybackController *_playback;
    review::TranscriptFollower *_follower;
    review::TranscriptEditing *_editing;
    runs::SettingsChoice *_settings;
    runs::MediaAdder *_adder;
    runs::FileOpening *_opening;
    runs::FileContextMenu *_menus;
    runs::TranscriptionRun *_run;
    runs::ExportRun *_exports;
    runs::AiTabRun *_ai;
    runs::AiBatchRun *_batch;
    runs::LlamaSetup *_llamaSetup;
    runs::ModelDownloadWatcher *_downloads;
    runs::LibraryTextSearch *_textSearch;
    std::unique_ptr<PageParts> _parts;
    QWidget *_bodyHost = nullptr;
    QWidget *_body = nullptr;
    WorkspaceView *_workspace = nullptr;
};

} // namespace page
} // namespace quenlith
