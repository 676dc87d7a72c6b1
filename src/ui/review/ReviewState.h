#pragma once

#include "core/TranscriptView.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quenlith::review {

enum class ReviewTab { Transcript, Summary, Translation };

// What the review pane shows: the open file, the tab, whether time markers
// are shown, the edit under way, the transcript's rows and the highlighted
// one, whether the view follows the speech, and whether the language or model
// changed since the open file was transcribed. Each setter announces its own
// change, and only when the value changed.
class ReviewState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> shownFile() const { return _shownFile; }
    void setShownFile(std::optional<QString> path);

    // Words the find bar is asked to look for in the shown transcript (a file
    // opened from a library search that found them in its text); the review
    // pane takes them up and clears them.
    const std::optional<QString> &findRequest() const { return _findRequest; }
    void setFindRequest(std::optional<QString> words);

    ReviewTab tab() const { return _tab; }
    void setTab(ReviewTab tab);

    bool showsTimestamps() const { return _showsTimestamps; }
    void setShowsTimestamps(bool shown);

    // The file an edit belongs to; none while not editing.
    std::optional<QString> editedFile() const { return _editedFile; }
    bool isEditing() const { return _editedFile.has_value(); }
    void setEditedFile(std::optional<QString> path);

    // The rows of the shown transcript (empty when it is shown as plain text).
    const QList<TranscriptLine> &rows() const { return _rows; }
    void setRows(QList<TranscriptLine> rows);

    // The row marked by a click or by following the speech; none before either.
    std::optional<int> activeRow() const { return _activeRow; }
    void setActiveRow(std::optional<int> row);

    bool isFollowing() const { return _following; }
    void setFollowing(bool following);

    // The language and model in use when the open file was shown: when the
    // toolbar's choice differs, a notice says a new transcription would differ.
    void rememberSettingsOfShownFile(std::optional<QString> language, std::optional<QString> model);
    std::optional<QString> languageOfShownFile() const { return _shownLanguage; }
    std::optional<QString> modelOfShownFile() const { return _shownModel; }
    bool settingsChanged() const { return _settingsChanged; }
    void setSettingsChanged(bool changed);

signals:
    void shownFileChanged();
    void findRequestChanged();
    void tabChanged();
    void timestampsChanged();
    void editingChanged();
    void rowsChanged();
    void activeRowChanged();
    void followingChanged();
    void settingsChangedChanged();

private:
    std::optional<QString> _shownFile;
    std::optional<QString> _findRequest;
    ReviewTab _tab = ReviewTab::Transcript;
    bool _showsTimestamps = true;
    std::optional<QString> _editedFile;
    QList<TranscriptLine> _rows;
    std::optional<int> _activeRow;
    bool _following = true;
    std::optional<QString> _shownLanguage;
    std::optional<QString> _shownModel;
    bool _settingsChanged = false;
};

} // namespace quenlith::review
