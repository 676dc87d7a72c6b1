#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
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
// and saved under its original header lines. A save changes only the stretch
// the person changed: everything else is written back as it was stored.
//
// There is one document for the life of this object, reused by every edit,
// so a view showing it never points at a document that is gone.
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
    QTextDocument *document() const { return _document; }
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
    QTextDocument *_document;
    QString _tab;       // the tab the edit was opened on
    QString _original;  // the whole text the edit began from, header included
    qsizetype _bodyFrom = 0;
    qsizetype _bodyLength = 0; // the part of _original in the document
    QString _loadedRaw; // the document's raw text right after loading
    QString _language;  // the translation's language when the edit began
};

} // namespace quenlith::review
