#pragma once

#include "HomeServices.h"
#include "core/TranscriptView.h"
#include "services/BatchTimeEstimate.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace quenlith {

class CancelToken;
class StoreRegistry;

namespace home {

enum class FileSortOrder { dateAdded, nameAsc, durationAsc };

enum class AiKind { summary, translation };

// A summary or translation of one file being written from its tab: the text
// so far and, for a long transcript, the stage the run is in. Kept per file,
// so the tab can follow the selection while the run goes on.
struct AiDraft {
    QString language; // a translation's language code (empty for a summary)
    QString text;
    QString stage;
    std::shared_ptr<CancelToken> cancel; // the tab's Cancel stops the run through it
};

// The state of the main page: one table of fields shared by the library
// pane, the review pane, the toolbar and the status bar, each of which reads
// it and redraws on the announcement of its concern. It owns the page's two
// services for its life. Operations live in classes named after their subject
// (MediaAdder, FileSelection, ...); they change fields through the methods
// here, which announce the change.
class HomePageState : public QObject {
    Q_OBJECT
public:
    HomePageState(StoreRegistry &stores, std::unique_ptr<HomeServices> services, QObject *parent = nullptr);
    ~HomePageState() override;

    StoreRegistry &stores() const { return _stores; }
    // A stored text that is not empty; none when absent or unreadable (logged).
    std::optional<QString> storedText(const QString &store, const QString &key) const;
    // Whether the engine is asked for time markers from the speech itself
    // (stored with the settings; applied from the next file).
    bool preciseTimestamps() const;
    // The remaining time of the running batch, for the status bar.
    BatchTimeEstimate &timeEstimate() const { return *_timeEstimate; }
    void setPreciseTimestamps(bool on);
    TranscriptionService &transcriptionService() const { return *_services->transcription; }
    LlamaService &llamaService() const { return *_services->llama; }

    // Starts the page: engine preparation, listeners, status messages.
    void initState();
    // Stops the services and releases what the page holds.
    void dispose();

    // Prepares the engine and records the outcome; "Retry" runs it again.
    QCoro::Task<> _initializeService();

    // Shows a short floating message at the bottom of the window (in red
    // for an error).
    void _showMessage(const QString &text, bool error = false);
    // The green confirmation with a check mark, for 3 seconds. For an export
    // it also carries a button (actionLabel, onAction), and the status bar
    // says "Export complete: " and the export folder's name for 3 seconds.
    void _showSuccessMessage(const QString &message, bool isExport, const QString &actionLabel = QString(),
                             std::function<void()> onAction = {}, const QString &folderPath = QString());
    // The status-bar text of a finished export.
    static QString exportCompleteText(const QString &message, const QString &folderPath);

    // Field changes with their announcements.
    void setScanning(bool scanning);
    void setRootFolder(std::optional<QString> folder);
    void setSelection(QSet<QString> selected);
    void setSearchQuery(const QString &query);
    void setSortOrder(FileSortOrder order);
    void setShowUntranscribedOnly(bool on);
    void setExpanded(const QString &subfolder, bool expanded);
    bool isExpanded(const QString &subfolder) const { return _expandedSubfolders.value(subfolder, true); }
    void setStatusMessage(std::optional<QString> text);
    // A bulk export under way: what it writes, files done and in all.
    struct ExportProgress {
        QString kind;
        int done = 0;
        int total = 0;
    };
    void setExporting(bool exporting);
    void setExportProgress(std::optional<ExportProgress> progress);
    void setSidebarNotice(std::optional<QString> text);
    void setSelectedFile(std::optional<QString> path);
    // After the shown file, tab or language changed: a run of the file about
    // to be shown that is still being written fills _summaryText and
    // _isGeneratingSummary (or their translation counterparts) again.
    void followAiDrafts(const std::optional<QString> &shownPath);
    bool hasAiDraft(const QString &path) const;
    QHash<QString, AiDraft> &aiDrafts(AiKind kind) { return kind == AiKind::summary ? _summaryDrafts : _translationDrafts; }
    const QHash<QString, AiDraft> &aiDrafts(AiKind kind) const
    {
        return kind == AiKind::summary ? _summaryDrafts : _translationDrafts;
    }
    void setBusy(bool transcribing);
    // Lets go of the review pane's audio player and its playback copy.
    void releasePlayer();
    // The single gate of engine work: false (and a message) when some runs already.
    bool beginEngineWork();
    // A scan, a transcription or an export runs: the project must not be replaced.
    bool isWorking() const { return _isScanning || _isTranscribing || _isEngineWorkRunning || _isExporting; }
    void endEngineWork();
    void setSettingsChanged(bool changed);
    // The language and model the toolbar shows: a pending choice first.
    QString shownLanguage() const;
    QString shownModel() const;

    // Fields (see the page's state table). Read freely; change them through
    // the methods above.
    bool _isInitializing = false;
    std::optional<QString> _initError;
    bool _isScanning = false;
    std::optional<QString> _rootFolderPath;
    QSet<QString> _selectedFiles;
    QHash<QString, bool> _expandedSubfolders;
    bool _showUntranscribedOnly = false;
    QString _searchQuery;
    FileSortOrder _sortOrder = FileSortOrder::dateAdded;
    std::optional<QString> _sidebarNotice;
    bool _isTranscribing = false;
    // Set from the press of Transcribe, Resume or Skip until that work ends:
    // runs share fixed temporary file names and must never overlap.
    bool _isEngineWorkRunning = false;
    bool _isExporting = false;
    QStringList _recentLanguages;
    // A language or model chosen while a transcription runs, shown at once
    // and applied when the run ends.
    std::optional<QString> _pendingLanguage;
    std::optional<QString> _pendingModel;
    bool _isBatchSummarizing = false;
    bool _isBatchTranslating = false;
    std::optional<QString> _statusMessage;
    QTimer _statusMessageTimer; // clears a finished export's status text
    std::optional<ExportProgress> _exportProgress;
    bool _isModelDialogShowing = false;
    std::optional<QString> _selectedFilePath;
    std::optional<QString> _viewedLanguage;
    std::optional<QString> _viewedModel;
    bool _settingsChanged = false;
    std::optional<QString> _summaryText;
    bool _isGeneratingSummary = false;
    std::optional<QString> _translationText;
    bool _isTranslatingText = false;
    // The review pane.
    QString _activeTab = QStringLiteral("transcript"); // "transcript", "summary" or "translation"
    bool _showTimestamps = true;
    bool _isEditing = false;
    std::optional<QString> _editingPath; // the file the open edit belongs to
    QList<TranscriptLine> _segments;
    std::optional<int> _activeSegmentIndex;
    bool _autoScrollEnabled = true;
    qint64 _ignorePositionUntil = 0;
    // The player (times in milliseconds).
    std::optional<QString> _loadedAudioPath;
    qint64 _position = 0;
    qint64 _duration = 0;
    bool _isPlaying = false;
    double _playbackSpeed = 1.0;
    double _volume = 1.0;
    double _lastVolume = 1.0;
    std::optional<QString> _tempPlaybackPath;
    bool _isInitializingPlayer = false;
    std::optional<QString> _pendingAudioPath;
    bool _isPreparingAudio = false;
    bool _isExtracting = false;
    std::optional<QString> _extractionOutputPath;
    std::optional<QString> _preparingAudioPath;
    QHash<QString, bool> _summarizingFiles;
    QHash<QString, bool> _translatingFiles;
    // Single-file runs by media path.
    QHash<QString, AiDraft> _summaryDrafts;
    QHash<QString, AiDraft> _translationDrafts;

signals:
    void bodyChanged();        // initialising, failure or workspace
    void libraryChanged();     // root folder, scanning, busy flags
    void selectionChanged();   // the ticked files
    void listOptionsChanged(); // search, filter, sort, expanded groups
    void statusChanged();      // status-bar texts
    void noticeChanged();      // the sidebar notice
    void reviewChanged();      // the file shown in the review pane
    void choicesChanged();     // language, model, recent languages, pending choices
    void aiChanged();          // the AI service and batch runs
    void aiDraftChanged(const QString &path); // a single-file run's text or stage grew
    // A file's summary or translation work started or ended, or its result
    // was stored: its card and marks change.
    void fileActivityChanged(const QString &path);
    void playerReleaseRequested();
    void playerChanged();      // position, length, playing, speed, volume, preparing
    void highlightChanged();   // the highlighted transcript row, following
    void messageRequested(const QString &text, bool error);
    void successRequested(const QString &text, const QString &actionLabel, const std::function<void()> &action);

private:
    void _onServiceUpdate();

    StoreRegistry &_stores;
    BatchTimeEstimate *_timeEstimate;
    std::unique_ptr<HomeServices> _services;
    bool _disposed = false;
};

} // namespace home
} // namespace quenlith
