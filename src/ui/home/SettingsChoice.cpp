/*
 * Handles the page's language and model choices: opening the language dialog, applying a choice to
 * the transcription service, and deciding whether the open transcript was made with other
 * settings. A language chosen while engine work runs is stored as pending and applied later by
 * applyPendingLanguage. Otherwise it goes to the service at once, and a failure reverts it. A
 * model change is shown as pending while the service switches. After a successful change,
 * _checkSettingsChanged compares the viewed language and model with the service's current ones and
 * sets the settings-changed flag.
 */
#include "SettingsChoice.h"

#include "HomePageState.h"
#include "StatusMarks.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "services/TranscriptionService.h"
#include "ui/dialogs/LanguageSelectionDialog.h"
#include "ui/widgets/PageOverlay.h"

#include <QLineEdit>
#include <QPointer>

namespace quenlith::home {

SettingsChoice::SettingsChoice(HomePageState &state, QWidget *anchor, QObject *parent)
    : QObject(parent), _state(state), _anchor(anchor)
{
}

// A code the catalogue does not know gives an empty string, so the "Language changed to" message
// then ends with nothing.
QString SettingsChoice::_getLanguageInfo(const QString &code)
{
    const std::optional<Language> language = getLanguageByIsoCode(code);
    if (!language)
        return QString();
    return QStringLiteral("%1 language (best for %1 videos)").arg(language->name);
}

QString SettingsChoice::_getModelDisplayName(SpeechModel model)
{
    return modelInfo(model).confirmationName;
}

void SettingsChoice::_showLanguageSelectionDialog()
{
    // The dialog's callback can run after this object is destroyed; the guarded pointer turns the
    // call into nothing in that case.
    QPointer<SettingsChoice> self(this);
    auto *dialog = new LanguageSelectionDialog(_state.shownLanguage(), _state._recentLanguages,
                                               [self](const Language &language) {
                                                   if (self)
                                                       self->_changeLanguage(language.isoCode);
                                               });
    auto *overlay = new PageOverlay(_anchor, dialog, PageOverlay::Placement::Centre, true);
    // A choice finishes the overlay with result 1, and closing without one gives 0.
    connect(dialog, &LanguageSelectionDialog::closed, overlay, [overlay](bool chosen) { overlay->finish(chosen ? 1 : 0); });
    overlay->open();
    dialog->searchField()->setFocus();
}

// Keeps at most five recent languages, most recent first and without duplicates, and never records
// a code the engine does not support. Choosing a code already present moves it to the front: [fr,
// de] followed by de gives [de, fr].
void SettingsChoice::remember(const QString &code)
{
    if (!isEngineSupportedCode(code))
        return;
    _state._recentLanguages.removeAll(code);
    _state._recentLanguages.prepend(code);
    while (_state._recentLanguages.size() > 5)
        _state._recentLanguages.removeLast();
}

QCoro::Task<> SettingsChoice::_changeLanguage(QString code)
{
    TranscriptionService &service = _state.transcriptionService();
    if (_state._isEngineWorkRunning) {
        // Chunks of a running transcription keep the language they started with.
        if (!isEngineSupportedCode(code)) {
            _state._showMessage(QStringLiteral("This language is not supported by the transcription engine. "
                                               "Please select a supported language."));
            co_return;
        }
        // Choosing the language the service already uses clears any pending change instead of
        // storing one, so switching back cancels an earlier pending choice.
        _state._pendingLanguage = code == service.currentLanguage() ? std::nullopt : std::optional<QString>(code);
        remember(code);
        emit _state.choicesChanged();
        _state._showMessage(QStringLiteral("Language changed to: %1").arg(_getLanguageInfo(code)));
        if (_state._pendingLanguage)
            _state.setStatusMessage(QStringLiteral("The change to %1 will take effect when the current transcription ends")
                                        .arg(languageNameOrEnglish(code)));
        co_return;
    }
    // Keeps the old language so a failed change can be undone if the service had already switched
    // before it threw.
    const QString previous = service.currentLanguage();
    try {
        service.changeLanguage(code);
        remember(code);
        emit _state.choicesChanged();
        _state._showMessage(QStringLiteral("Language changed to: %1").arg(_getLanguageInfo(code)));
        if (shownFileIsCompleted())
            _checkSettingsChanged();
    } catch (const std::exception &error) {
        if (service.currentLanguage() != previous) {
            try {
                service.changeLanguage(previous);
            } catch (const std::exception &revert) {
                logLine(QStringLiteral("Error reverting language: %1").arg(describe(revert)));
            }
        }
        const QString text = describe(error);
        // A failure whose text contains "Unsupported language" gets the same wording as the
        // unsupported case above; any other failure shows its description.
        _state._showMessage(text.contains(QStringLiteral("Unsupported language"))
                                ? QStringLiteral("This language is not supported by the transcription engine. "
                                                 "Please select a supported language.")
                                : QStringLiteral("Error changing language: %1").arg(text));
        // Emitted on failure too, so views read the service's language again after the revert.
        emit _state.choicesChanged();
    }
}

void SettingsChoice::applyPendingLanguage()
{
    if (!_state._pendingLanguage)
        return;
    const QString code = *_state._pendingLanguage;
    // The pending value is cleared before it is applied, so a failing change is logged and
    // dropped, not retried.
    _state._pendingLanguage.reset();
    try {
        _state.transcriptionService().changeLanguage(code);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not apply the chosen language: %1").arg(describe(error)));
    }
    emit _state.choicesChanged();
    if (shownFileIsCompleted())
        _checkSettingsChanged();
}

QCoro::Task<> SettingsChoice::_changeModel(SpeechModel model)
{
    // The coroutine can resume after this object is gone; `self` guards the code that follows the
    // await.
    QPointer<SettingsChoice> self(this);
    // Shown at once; the service switches when no transcription needs the engine.
    _state._pendingModel = modelInfo(model).name;
    emit _state.choicesChanged();
    QString failure;
    try {
        co_await _state.transcriptionService().changeModel(model);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    _state._pendingModel.reset();
    emit _state.choicesChanged();
    if (!failure.isEmpty()) {
        _state._showMessage(QStringLiteral("Error changing model: %1").arg(failure), true);
        co_return;
    }
    _state._showMessage(QStringLiteral("Switched to %1").arg(_getModelDisplayName(model)));
    if (shownFileIsCompleted())
        _checkSettingsChanged();
}

bool SettingsChoice::shownFileIsCompleted() const
{
    // With no file open, the answer is false. Otherwise a queue entry for the file with completed
    // status counts first, and failing that, the record stores' transcribed mark decides.
    if (!_state._selectedFilePath)
        return false;
    for (const auto &entry : _state.transcriptionService().queue())
        if (entry->file == *_state._selectedFilePath && entry->status == TranscriptionStatus::completed)
            return true;
    return StatusMarks::_isFileTranscribed(_state.stores(), getFileKey(*_state._selectedFilePath));
}

void SettingsChoice::_checkSettingsChanged()
{
    if (!_state._selectedFilePath || !shownFileIsCompleted()) {
        _state._settingsChanged = false;
        return;
    }
    const TranscriptionService &service = _state.transcriptionService();
    // An unset viewed language or model never equals the service's value, so the flag is then set.
    // For example, viewed "en" against current "de" also sets it.
    const bool same = _state._viewedLanguage == service.currentLanguage() &&
                      _state._viewedModel == modelInfo(service.currentModel()).name;
    _state.setSettingsChanged(!same);
}

} // namespace quenlith::home
