/*
 * Holds the home page's shared state and the services it owns, and turns each change into one of a
 * few signals the views follow. initState must run after construction: it wires the transcription
 * service's changes and status texts into this object, starts the service's initialisation and
 * asks the AI server about its model. dispose, also called by the destructor, drops that wiring
 * and disposes both services once. Messages stop after disposal. Stored settings and texts are
 * read through storedText, which treats read failures and empty text as absent.
 */
#include "HomePageState.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/LlamaService.h"
#include "core/SpeechModel.h"
#include "services/TranscriptionService.h"
#include "store/SettingsKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace quenlith::home {

HomePageState::HomePageState(StoreRegistry &stores, std::unique_ptr<HomeServices> services, QObject *parent)
    : QObject(parent), _stores(stores), _timeEstimate(new BatchTimeEstimate(this)), _services(std::move(services))
{
    // The timer clears only an export's status text; any other text that replaced it stays.
    _statusMessageTimer.setSingleShot(true);
    _statusMessageTimer.setInterval(3000);
    connect(&_statusMessageTimer, &QTimer::timeout, this, [this] {
        if (_statusMessage && _statusMessage->startsWith(QStringLiteral("Export complete: ")))
            setStatusMessage(std::nullopt);
    });
}

HomePageState::~HomePageState()
{
    dispose();
}

void HomePageState::initState()
{
    // Set before initialisation, so the service starts with the stored setting.
    transcriptionService().setPreciseTimestamps(preciseTimestamps());
    _initializeService();
    connect(&transcriptionService(), &TranscriptionService::changed, this, &HomePageState::_onServiceUpdate);
    _timeEstimate->follow(transcriptionService());
    QPointer<HomePageState> self(this);
    // The callback holds a QPointer, so a status text arriving after this object is gone does
    // nothing.
    transcriptionService().onStatusMessage = [self](const QString &text) {
        if (!self)
            return;
        // The service's "Ready" ends its own texts; after one file of a batch
        // the page is not idle, and the bar's own text says what it is doing.
        if (text == QStringLiteral("Ready")) {
            self->setStatusMessage(std::nullopt);
            return;
        }
        self->setStatusMessage(text);
        // An auto-save text is cleared after 3 s, unless a different text has replaced it by then.
        if (text.contains(QStringLiteral("Auto-saving"))) {
            QTimer::singleShot(3000, self, [self, text] {
                if (self && self->_statusMessage == text)
                    self->setStatusMessage(std::nullopt);
            });
        }
    };
    connect(&llamaService(), &LlamaService::changed, this, &HomePageState::aiChanged);
    // The first question to the local AI server: whether it holds the model.
    [](QPointer<HomePageState> self) -> QCoro::Task<> {
        if (self)
            co_await self->llamaService().checkModelAvailability();
    }(this);
}

void HomePageState::dispose()
{
    // Runs at most once, and not at all without services.
    if (_disposed || !_services)
        return;
    _disposed = true;
    // Drops every connection from the transcription service to this object, and its status
    // callback, before that service is disposed.
    disconnect(&transcriptionService(), nullptr, this, nullptr);
    transcriptionService().onStatusMessage = nullptr;
    transcriptionService().dispose();
    llamaService().dispose();
}

QCoro::Task<> HomePageState::_initializeService()
{
    QPointer<HomePageState> self(this);
    _isInitializing = true;
    _initError.reset();
    emit bodyChanged();
    try {
        co_await transcriptionService().initialize();
    } catch (const std::exception &error) {
        // A failure after this object has gone touches nothing.
        if (self) {
            _initError = describe(error);
            emit bodyChanged();
        }
    }
    if (!self)
        co_return;
    // Reached after success and after failure; on failure _initError stays set.
    _isInitializing = false;
    emit bodyChanged();
}

void HomePageState::_onServiceUpdate()
{
    emit libraryChanged();
    emit statusChanged();
    emit choicesChanged();
}

void HomePageState::_showMessage(const QString &text, bool error)
{
    if (!_disposed)
        emit messageRequested(text, error);
}

// With a folder path "/out/Talk_quenlith", the name is "Talk_quenlith". Otherwise, a message
// "Saved /out/Talk_quenlith" gives "Talk_quenlith" from the pattern, "Notes exported
// successfully!" gives "Notes", and "Exported 3 file(s)!" gives "3".
QString HomePageState::exportCompleteText(const QString &message, const QString &folderPath)
{
    QString name;
    if (!folderPath.isEmpty()) {
        name = QDir(folderPath).dirName();
    } else {
        static const QRegularExpression exportFolder(QStringLiteral("[^/]*_quenlith"));
        const QRegularExpressionMatch match = exportFolder.match(message);
        if (match.hasMatch()) {
            name = match.captured(0);
        } else if (message.contains(QStringLiteral("exported successfully"))) {
            name = QString(message).remove(QStringLiteral(" exported successfully!"));
        } else {
            name = QString(message)
                       .remove(QStringLiteral(" file(s)"))
                       .remove(QLatin1Char('!'))
                       .remove(QStringLiteral("Exported "));
        }
    }
    return QStringLiteral("Export complete: ") + name;
}

void HomePageState::_showSuccessMessage(const QString &message, bool isExport, const QString &actionLabel,
                                        std::function<void()> onAction, const QString &folderPath)
{
    if (_disposed)
        return;
    if (isExport) {
        // A newer message cancels the older one's timer.
        setStatusMessage(exportCompleteText(message, folderPath));
        _statusMessageTimer.start();
        // Only an export passes on the action label and callback.
        emit successRequested(message, actionLabel, onAction);
        return;
    }
    // A message that is not an export shows without an action and sets no status text.
    emit successRequested(message, QString(), {});
}

void HomePageState::setExporting(bool exporting)
{
    _isExporting = exporting;
    // The progress is dropped when an export ends, not when one starts.
    if (!exporting)
        _exportProgress.reset();
    emit libraryChanged();
    emit statusChanged();
}

void HomePageState::setExportProgress(std::optional<ExportProgress> progress)
{
    _exportProgress = std::move(progress);
    emit statusChanged();
}

void HomePageState::setScanning(bool scanning)
{
    _isScanning = scanning;
    emit libraryChanged();
    emit statusChanged();
}

void HomePageState::setRootFolder(std::optional<QString> folder)
{
    _rootFolderPath = std::move(folder);
    emit libraryChanged();
}

void HomePageState::setSelection(QSet<QString> selected)
{
    // An equal set emits nothing.
    if (selected == _selectedFiles)
        return;
    _selectedFiles = std::move(selected);
    emit selectionChanged();
}

void HomePageState::setSearchQuery(const QString &query)
{
    if (query == _searchQuery)
        return;
    _searchQuery = query;
    emit listOptionsChanged();
}

void HomePageState::setSortOrder(FileSortOrder order)
{
    _sortOrder = order;
    emit listOptionsChanged();
}

void HomePageState::setShowUntranscribedOnly(bool on)
{
    _showUntranscribedOnly = on;
    // Switching the filter either way also clears all ticks.
    setSelection({});
    emit listOptionsChanged();
}

void HomePageState::setExpanded(const QString &subfolder, bool expanded)
{
    // insert() overwrites any earlier state of that subfolder.
    _expandedSubfolders.insert(subfolder, expanded);
    emit listOptionsChanged();
}

void HomePageState::setStatusMessage(std::optional<QString> text)
{
    _statusMessage = std::move(text);
    emit statusChanged();
}

void HomePageState::setSidebarNotice(std::optional<QString> text)
{
    _sidebarNotice = std::move(text);
    emit noticeChanged();
}

void HomePageState::setSelectedFile(std::optional<QString> path)
{
    // The old path is kept so both cards can be told.
    const std::optional<QString> previous = std::exchange(_selectedFilePath, std::move(path));
    emit reviewChanged();
    // A run of a file that is not shown is noted on its card.
    for (const std::optional<QString> &file : {previous, _selectedFilePath})
        if (file && previous != _selectedFilePath && hasAiDraft(*file))
            emit fileActivityChanged(*file);
}

bool HomePageState::hasAiDraft(const QString &path) const
{
    return _summaryDrafts.contains(path) || _translationDrafts.contains(path);
}

void HomePageState::followAiDrafts(const std::optional<QString> &shownPath)
{
    if (!shownPath)
        return;
    // Fields are set only for a draft that exists, and left as they are otherwise.
    if (const auto summary = _summaryDrafts.constFind(*shownPath); summary != _summaryDrafts.cend()) {
        _isGeneratingSummary = true;
        _summaryText = summary->text;
    }
    const auto translation = _translationDrafts.constFind(*shownPath);
    // A translation draft counts only in the current language.
    if (translation != _translationDrafts.cend() && translation->language == transcriptionService().currentLanguage()) {
        _isTranslatingText = true;
        _translationText = translation->text;
    }
}

void HomePageState::releasePlayer()
{
    _loadedAudioPath.reset();
    emit playerReleaseRequested();
}

// Only one engine job runs at a time. It returns false, with a message, when one runs; after true,
// the caller must call endEngineWork.
bool HomePageState::beginEngineWork()
{
    if (_isEngineWorkRunning) {
        _showMessage(QStringLiteral("A transcription is already running. Wait for it to finish."));
        return false;
    }
    _isEngineWorkRunning = true;
    emit libraryChanged();
    return true;
}

void HomePageState::endEngineWork()
{
    _isEngineWorkRunning = false;
    emit libraryChanged();
}

void HomePageState::setSettingsChanged(bool changed)
{
    if (changed == _settingsChanged)
        return;
    _settingsChanged = changed;
    emit reviewChanged();
}

QString HomePageState::shownLanguage() const
{
    // A pending choice wins over the service's current one.
    return _pendingLanguage.value_or(transcriptionService().currentLanguage());
}

QString HomePageState::shownModel() const
{
    return _pendingModel.value_or(modelInfo(transcriptionService().currentModel()).name);
}

void HomePageState::setBusy(bool transcribing)
{
    _isTranscribing = transcribing;
    emit libraryChanged();
    emit statusChanged();
}

std::optional<QString> HomePageState::storedText(const QString &store, const QString &key) const
{
    try {
        const std::optional<QString> text = _getStoreSync(_stores, store).get(key);
        // An empty stored text counts as none. A read error is logged and also gives none.
        if (text && !text->isEmpty())
            return text;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read %1: %2").arg(store, describe(error)));
    }
    return std::nullopt;
}

bool HomePageState::preciseTimestamps() const
{
    // Only the exact text "true" turns the setting on; a missing or unreadable value means off.
    return storedText(StoreNames::kSettings, SettingsKeys::kPreciseTimestamps) == QStringLiteral("true");
}

void HomePageState::setPreciseTimestamps(bool on)
{
    try {
        _getStoreSync(_stores, StoreNames::kSettings).put(SettingsKeys::kPreciseTimestamps, on ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &error) {
        // Still applied for this session.
        logLine(QStringLiteral("⚠️ Could not store the timestamp setting: %1").arg(describe(error)));
        _showMessage(QStringLiteral("Could not save the setting: %1").arg(describe(error)), true);
    }
    transcriptionService().setPreciseTimestamps(on);
    logLine(QStringLiteral("⚙️ Precise timestamps %1").arg(on ? QStringLiteral("on") : QStringLiteral("off")));
}

} // namespace quenlith::home
