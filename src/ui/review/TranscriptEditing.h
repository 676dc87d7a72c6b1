#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

#include <QTextDocument>

namespace quenlith::home {
class HomePageState;
}

namespace quenlith::review {

// Editing, saving and copying the review pane's texts. An edit belongs to
// the file and tab it was opened for: a save goes there and nowhere else,
// and leaving that file or tab with unsaved changes asks first. The
// transcript is edited with its time markers (so rows and subtitles survive)
// and saved under its original header lines.
class TranscriptEditing : public QObject {
    Q_OBJECT
public:
    explicit TranscriptEditing(home::HomePageState &state, QObject *parent = nullptr);

    // The transcript of a media file: the service's copy, else the store; none
    // when there is none or it cannot be read.
    static std::optional<QString> _getTranscriptionSync(home::HomePageState &state, const QString &path);
    // The texts the Summary and Translation tabs show for the open file.
    static QString shownSummary(home::HomePageState &state);
    static QString shownTranslation(home::HomePageState &state);

    // Starts editing the active tab's text; false when it has none.
    bool _initializeEditingControllers();
    QTextDocument *editor() const { return _editor; }
    bool hasUnsavedChanges() const;
    QCoro::Task<> _saveEditedText();
    void _copyTranscription();
    // Ends edit mode, dropping what was not saved.
    void endEditing();
    // Before the open file or tab changes: true when the change may go on
    // (nothing unsaved, or the user chose to discard it; the edit has ended).
    QCoro::Task<bool> confirmLeaving();

signals:
    void editingChanged();

private:
    home::HomePageState &_state;
    QPointer<QTextDocument> _editor;
    QString _tab;             // the tab the edit was opened on
    QString _originalHeader;  // header lines kept for the save
    QString _language;        // the translation's language when the edit began
};

} // namespace quenlith::review
