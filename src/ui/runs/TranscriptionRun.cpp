#include "ui/runs/TranscriptionRun.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/LanguageCatalogue.h"
#include "core/SpeechModel.h"
#include "platform/Platform.h"
#include "services/transcription/BatchTimeEstimate.h"
#include "services/transcription/BatchTranscription.h"
#include "services/transcription/TranscriptionService.h"
#include "services/records/AppSettings.h"
#include "services/records/FileFacts.h"
#include "services/records/Records.h"
#include "services/records/TranscriptRecords.h"
#include "ui/library/LibraryState.h"
#include "ui/review/TranscriptEditing.h"
#include "ui/runs/SettingsChoice.h"
#include "ui/runs/WorkGate.h"
#include "ui/status/PageStatus.h"
#include "ui/dialogs/ModelDownloadSheet.h"
#include "ui/dialogs/SpeakerModelSheet.h"
#include "ui/widgets/PageOverlay.h"

#include <QLocale>

#include <algorithm>
#include <QPointer>
#include <QTimer>

namespace quenlith::runs {

TranscriptionRun::TranscriptionRun(const Parts &parts, QWidget *anchor, QObject *parent)
    : QObject(parent), _parts(parts), _anchor(anchor), _timeEstimate(new BatchTimeEstimate(this))
{
    _timeEstimate->follow(parts.service.mediaQueue());
}

QString TranscriptionRun::deviceLanguageCode()
{
    const QString code = QLocale().name().section(QLatin1Char('_'), 0, 0).toLower();
    return isEngineSupportedCode(code) ? code : QStringLiteral("en");
}

void TranscriptionRun::showNotice(const QString &text)
{
    _parts.status.showSidebarNotice(text);
}

void TranscriptionRun::stop()
{
    if (!_parts.gate.isTranscribing() || _parts.service.isStopRequested())
        return;
    _parts.status.showMessage(QStringLiteral("Stopping..."));
    _parts.service.requestStop();
}

QCoro::Task<> TranscriptionRun::start()
{
    // As the toolbar's button, whatever presses it (Ctrl+T too): off while the model downloads.
    if (_parts.service.engineHost().isDownloadingModel()) {
        showNotice(QStringLiteral("The speech model is still downloading"));
        co_return;
    }
    // Nothing ticked is said before any question is asked.
    if (_parts.library.tickedFiles().isEmpty()) {
        showNotice(QStringLiteral("Please select files first"));
        co_return;
    }
    if (!_parts.gate.beginEngineWork())
        co_return;
    QPointer<TranscriptionRun> self(this);
    try {
        const bool goOn = co_await _checkAndShowLanguageHint();
        if (self && goOn) {
            if (_parts.library.tickedFiles().isEmpty()) {
                showNotice(QStringLiteral("Please select files first"));
            } else {
                const bool modelReady = co_await _ensureModelExists();
                bool engineReady = modelReady;
                if (self && modelReady && !_parts.service.engineHost().isInitialized()) {
                    QString failure;
                    try {
                        co_await _parts.service.engineHost().initialize();
                    } catch (const std::exception &error) {
                        failure = describe(error);
                    }
                    if (self && !failure.isEmpty()) {
                        _parts.status.showMessage(QStringLiteral("Failed to initialize transcription service: %1").arg(failure));
                        engineReady = false;
                    }
                }
                bool speakersReady = false;
                if (self && engineReady)
                    speakersReady = co_await ensureSpeakerModels();
                if (self && speakersReady)
                    co_await _transcribeSelectedFiles();
            }
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Transcription run failed: %1").arg(describe(error)));
    }
    if (!self)
        co_return;
    _parts.gate.endEngineWork(); // a language chosen meanwhile applies now
}

QCoro::Task<bool> TranscriptionRun::_checkAndShowLanguageHint()
{
    QPointer<TranscriptionRun> self(this);
    try {
        AppSettings &settings = _parts.records.settings();
        if (settings.isOn(Setting::HasSeenLanguageHint))
            co_return true;
        const bool confirmed = co_await _showDefaultLanguageDialog();
        if (!self || !confirmed)
            co_return false;
        settings.set(Setting::HasSeenLanguageHint, true);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not check the language notice: %1").arg(describe(error)));
    }
    co_return true;
}

QCoro::Task<bool> TranscriptionRun::_showDefaultLanguageDialog()
{
    QPointer<TranscriptionRun> self(this);
    // The language that will be used: the one the user picked, else the device's.
    const bool picked = !_parts.settings.recentLanguages().isEmpty();
    const QString code = picked ? _parts.settings.shownLanguage() : deviceLanguageCode();
    const QString name = languageNameOrEnglish(code);
    const QString text = QStringLiteral("By default, we have set the transcription language the same as your device "
                                        "language. Default language: %1. Do you wish to start transcription in the "
                                        "default language?")
                             .arg(name);
    const QStringList buttons{QStringLiteral("Yes"), QStringLiteral("Cancel")};
    const std::optional<int> answer =
        co_await Platform::messageDialogs().question(QStringLiteral("Default language"), text, buttons);
    if (!self)
        co_return false;
    if (answer == 0) {
        if (code != _parts.settings.shownLanguage())
            _parts.settings.useLanguage(code);
        co_return true;
    }
    if (answer)
        _focusLanguageDropdown();
    co_return false;
}

void TranscriptionRun::_focusLanguageDropdown()
{
    _parts.status.showMessage(QStringLiteral("Please select a language from the top menu before transcribing"));
}

QCoro::Task<std::optional<bool>> TranscriptionRun::showDownloadSheet()
{
    const SpeechModelInfo &info = modelInfo(_parts.service.engineHost().currentModel());
    auto *sheet = new ModelDownloadSheet(_parts.service, info.sizeShown);
    auto *panel = new PageOverlay(_anchor, sheet, PageOverlay::Placement::BottomSheet, true);
    // A plain pointer: the connection lives inside the sheet, a child of the
    // overlay, and ends with it (a guard captured here would outlive its object).
    connect(sheet, &ModelDownloadSheet::done, panel, [panel](bool ready) { panel->finish(ready ? 1 : 0); });
    panel->open();
    sheet->start();
    const std::optional<int> result = co_await PageOverlay::result(panel);
    if (!result)
        co_return std::nullopt;
    co_return *result == 1;
}

QCoro::Task<bool> TranscriptionRun::_ensureModelExists()
{
    QPointer<TranscriptionRun> self(this);
    bool present = false;
    try {
        present = co_await _parts.service.engineHost().ensureModelExists();
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Model check failed: %1").arg(describe(error)));
    }
    if (present)
        co_return true;
    // The sheet offers Retry and the other ways to the model itself; its Cancel ends here.
    const std::optional<bool> ready = co_await showDownloadSheet();
    co_return self && ready && *ready;
}

QCoro::Task<bool> TranscriptionRun::ensureSpeakerModels()
{
    SpeakerModelDownload &models = _parts.service.speakerModels();
    if (_parts.service.speakerChoice().mode != SpeakerChoice::Mode::Automatic || models.isComplete())
        co_return true;
    auto *sheet = new SpeakerModelSheet(models);
    auto *panel = new PageOverlay(_anchor, sheet, PageOverlay::Placement::BottomSheet, true);
    connect(sheet, &SpeakerModelSheet::done, panel, [panel](bool ready) { panel->finish(ready ? 1 : 0); });
    panel->open();
    sheet->start();
    const std::optional<int> result = co_await PageOverlay::result(panel);
    co_return result == 1;
}

QCoro::Task<> TranscriptionRun::_transcribeSelectedFiles()
{
    QPointer<TranscriptionRun> self(this);
    TranscriptionService &service = _parts.service;
    if (_parts.library.tickedFiles().isEmpty()) {
        _parts.status.showMessage(QStringLiteral("No files selected."));
        co_return;
    }
    QList<std::shared_ptr<VideoFile>> chosen;
    for (const auto &entry : service.queue())
        if (_parts.library.tickedFiles().contains(entry->file))
            chosen << entry;
    if (chosen.isEmpty()) {
        _parts.status.showMessage(QStringLiteral("Selected files not found in queue."));
        co_return;
    }
    // A file's unsaved edit would be overwritten by its new transcript, or
    // overwrite it: the edit is settled first.
    review::TranscriptEditing &editing = _parts.editing;
    const bool editedChosen = std::any_of(chosen.cbegin(), chosen.cend(), [&](const std::shared_ptr<VideoFile> &entry) {
        return editing.editedFile() == entry->file;
    });
    if (editedChosen) {
        const bool leave = co_await editing.confirmLeaving();
        if (!self || !leave)
            co_return;
    }
    // Statuses are not kept between runs of the app: a stored transcript is
    // what would be overwritten.
    int stored = 0;
    QStringList corrected;
    for (const auto &entry : chosen) {
        if (!_parts.records.transcripts().exists(entry->file))
            continue;
        ++stored;
        try {
            if (_parts.records.isOpen(RecordKind::FileFacts) && _parts.records.fileFacts().isCorrected(entry->file))
                corrected << entry->name();
        } catch (const std::exception &error) {
            logLine(QStringLiteral("⚠️ Could not read whether %1 was corrected: %2").arg(entry->file, describe(error)));
        }
    }
    if (stored > 0) {
        QString text =
            stored == 1 ? QStringLiteral("One file has already been transcribed. Re-transcribing will overwrite the "
                                         "existing transcription file. Proceed?")
                        : QStringLiteral("%1 files have already been transcribed. Re-transcribing will overwrite the "
                                         "existing transcription files. Proceed?")
                              .arg(stored);
        if (!corrected.isEmpty())
            text += QStringLiteral("\n\nThe corrections you made will be lost in: %1.").arg(corrected.join(QStringLiteral(", ")));
        const QStringList buttons{QStringLiteral("Proceed"), QStringLiteral("Cancel")};
        const std::optional<int> answer = co_await Platform::messageDialogs().question(
            QStringLiteral("⚠️ Overwrite Existing Transcriptions?"), text, buttons, 1);
        if (!self || answer != 0)
            co_return;
    }

    _timeEstimate->start(chosen);
    _parts.gate.setTranscribing(true);
    // The language and model the batch starts with stay for the whole batch.
    BatchTranscription batch(service, service.engineHost().currentLanguage());
    const BatchTranscription::Outcome outcome = co_await batch.run(chosen);
    if (!self || outcome.interrupted)
        co_return;
    QSet<QString> ticks = _parts.library.tickedFiles();
    for (const auto &entry : chosen)
        if (entry->status == TranscriptionStatus::completed)
            ticks.remove(entry->file); // failed files stay ticked for another try
    _parts.library.setTickedFiles(std::move(ticks));
    const int run = outcome.total - outcome.skipped;
    QString message;
    if (outcome.stopped) {
        message = QStringLiteral("Stopped. Transcribed %1 of %2 file(s).").arg(outcome.done).arg(run);
        if (outcome.failed() > 0)
            message += QStringLiteral(" %1 failed.").arg(outcome.failed());
    } else if (outcome.everyRunFileFailed() && !outcome.firstFailure.isEmpty()) {
        message = QStringLiteral("Error transcribing files: %1").arg(outcome.firstFailure);
    } else {
        message = QStringLiteral("Transcribed %1 of %2 file(s)!").arg(outcome.done).arg(run);
        if (outcome.failed() > 0)
            message += QStringLiteral(" %1 failed.").arg(outcome.failed());
    }
    if (outcome.failed() > 0)
        logLine(QStringLiteral("❌ Not transcribed: %1").arg(outcome.failedNames.join(QStringLiteral(", "))));
    _parts.status.showMessage(message, outcome.failed() > 0);
    // Someone who looked elsewhere while it ran learns it ended; someone
    // watching the window sees the status bar.
    if (!Platform::windowManager().isActive())
        Platform::desktopNotifier().notify(QStringLiteral("Transcription finished"), message);
    _parts.gate.setTranscribing(false);
}

} // namespace quenlith::runs
