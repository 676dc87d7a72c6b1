#include "TranscriptEditing.h"

#include "core/DiagnosticLog.h"
#include "core/EditedText.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "platform/Platform.h"
#include "services/TranscriptionService.h"
#include "store/RecordKeys.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"
#include "ui/home/HomePageState.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

#include <tuple>

namespace quenlith::review {

TranscriptEditing::TranscriptEditing(home::HomePageState &state, QObject *parent)
    : QObject(parent), _state(state), _document(new QTextDocument(this))
{
    _document->setDocumentLayout(new QPlainTextDocumentLayout(_document)); // the editor view is a plain-text one
}

std::optional<QString> TranscriptEditing::_getTranscriptionSync(home::HomePageState &state, const QString &path)
{
    try {
        const std::optional<QString> text = state.transcriptionService().getTranscriptionFromCache(path);
        if (text && !text->trimmed().isEmpty())
            return text;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not read the transcript: %1").arg(describe(error)));
    }
    return std::nullopt;
}

QString TranscriptEditing::shownSummary(home::HomePageState &state)
{
    if (state._summaryText && !state._summaryText->isEmpty())
        return *state._summaryText;
    if (!state._selectedFilePath)
        return QString();
    return state.storedText(StoreNames::kSummaries, RecordKeys::summary(getFileKey(*state._selectedFilePath))).value_or(QString());
}

QString TranscriptEditing::shownTranslation(home::HomePageState &state)
{
    if (state._translationText && !state._translationText->isEmpty())
        return *state._translationText;
    if (!state._selectedFilePath)
        return QString();
    return state.storedText(StoreNames::kTranslations,
                  RecordKeys::translation(getFileKey(*state._selectedFilePath), state.transcriptionService().currentLanguage()))
        .value_or(QString());
}

bool TranscriptEditing::_initializeEditingControllers()
{
    if (!_state._selectedFilePath)
        return false;
    const QString path = *_state._selectedFilePath;
    QString original;
    if (_state._activeTab == QStringLiteral("transcript"))
        original = _getTranscriptionSync(_state, path).value_or(QString());
    else if (_state._activeTab == QStringLiteral("summary"))
        original = shownSummary(_state);
    else
        original = shownTranslation(_state);
    if (original.trimmed().isEmpty())
        return false;
    // The markers stay in the text being edited, whatever the view shows; the
    // header lines stay out of it and are written back on save. A summary has none.
    const bool summary = _state._activeTab == QStringLiteral("summary");
    _original = original;
    if (summary) {
        const QString trimmed = original.trimmed();
        _bodyFrom = original.indexOf(trimmed);
        _bodyLength = trimmed.size();
    } else {
        std::tie(_bodyFrom, _bodyLength) = TranscriptView::bodyRange(original);
    }
    _document->setPlainText(original.mid(_bodyFrom, _bodyLength)); // also empties the undo history
    _document->setModified(false);
    _loadedRaw = _document->toRawText();
    _tab = _state._activeTab;
    _language = _state.transcriptionService().currentLanguage();
    _state._isEditing = true;
    _state._editingPath = path;
    emit editingChanged();
    emit _state.reviewChanged();
    return true;
}

bool TranscriptEditing::hasUnsavedChanges() const
{
    return _state._isEditing && _document->isModified();
}

void TranscriptEditing::endEditing()
{
    const bool was = _state._isEditing;
    _state._isEditing = false;
    _state._editingPath.reset();
    if (was) {
        emit editingChanged();
        emit _state.reviewChanged();
    }
}

QCoro::Task<bool> TranscriptEditing::confirmLeaving()
{
    if (!hasUnsavedChanges()) {
        endEditing();
        co_return true;
    }
    QPointer<TranscriptEditing> self(this);
    const QStringList buttons{QStringLiteral("Discard Changes"), QStringLiteral("Keep Editing")};
    const std::optional<int> answer = co_await Platform::messageDialogs().question(
        QStringLiteral("Unsaved Changes"),
        QStringLiteral("You have changed this text without saving it. Discard the changes?"), buttons);
    if (!self || answer != 0)
        co_return false;
    endEditing();
    co_return true;
}

QCoro::Task<> TranscriptEditing::_saveEditedText()
{
    if (!_state._isEditing || !_state._editingPath)
        co_return;
    const QString path = *_state._editingPath; // the edit's own file, whatever is shown now
    const QString key = getFileKey(path);
    const QString body = EditedText::apply(_original.mid(_bodyFrom, _bodyLength), _loadedRaw, _document->toRawText());
    const QString text = _original.left(_bodyFrom) + body + _original.mid(_bodyFrom + _bodyLength);
    try {
        if (_tab == QStringLiteral("transcript")) {
            _getStoreSync(_state.stores(), StoreNames::kTranscriptions).put(key, text);
            _state.transcriptionService().rememberEditedTranscript(path, text);
        } else if (_tab == QStringLiteral("summary")) {
            _getStoreSync(_state.stores(), StoreNames::kSummaries).put(RecordKeys::summary(key), text);
            _state._summaryText = text;
        } else {
            _getStoreSync(_state.stores(), StoreNames::kTranslations)
                .put(RecordKeys::translation(key, _language), text);
            _state._translationText = text;
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Error saving text: %1").arg(describe(error)));
        _state._showMessage(QStringLiteral("Error saving text: %1").arg(describe(error)), true);
        co_return;
    }
    _state._showMessage(QStringLiteral("✓ Text saved successfully"));
    endEditing();
    emit _state.libraryChanged(); // marks may have changed
}

void TranscriptEditing::_copyTranscription()
{
    try {
        QString text;
        if (_state._activeTab == QStringLiteral("transcript")) {
            if (!_state._selectedFilePath)
                throw Failure(QStringLiteral("no file is open"));
            const std::optional<QString> transcript = _getTranscriptionSync(_state, *_state._selectedFilePath);
            if (!transcript)
                throw Failure(QStringLiteral("no transcription found"));
            text = TranscriptView::_processTranscriptionText(*transcript, _state._showTimestamps);
        } else if (_state._activeTab == QStringLiteral("summary")) {
            text = shownSummary(_state);
            if (text.isEmpty()) {
                _state._showMessage(QStringLiteral("No summary available. Generate a summary first."));
                return;
            }
        } else {
            text = TranscriptView::_stripTranscriptionHeader(shownTranslation(_state));
            if (text.isEmpty()) {
                _state._showMessage(QStringLiteral("No translation available. Generate a translation first."));
                return;
            }
        }
        Platform::clipboard().setText(text);
        _state._showMessage(QStringLiteral("Copied to Clipboard"));
    } catch (const std::exception &error) {
        _state._showMessage(QStringLiteral("Error copying transcription: %1").arg(describe(error)));
    }
}

} // namespace quenlith::review
