#include "ReviewState.h"

namespace quenlith::review {

void ReviewState::setShownFile(std::optional<QString> path)
{
    if (path == _shownFile)
        return;
    _shownFile = std::move(path);
    emit shownFileChanged();
}

void ReviewState::setFindRequest(std::optional<QString> words)
{
    if (words == _findRequest)
        return;
    _findRequest = std::move(words);
    emit findRequestChanged();
}

void ReviewState::setTab(ReviewTab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    emit tabChanged();
}

void ReviewState::setShowsTimestamps(bool shown)
{
    if (shown == _showsTimestamps)
        return;
    _showsTimestamps = shown;
    emit timestampsChanged();
}

void ReviewState::setEditedFile(std::optional<QString> path)
{
    if (path == _editedFile)
        return;
    _editedFile = std::move(path);
    emit editingChanged();
}

void ReviewState::setRows(QList<TranscriptLine> rows)
{
    _rows = std::move(rows);
    emit rowsChanged();
}

void ReviewState::setActiveRow(std::optional<int> row)
{
    if (row == _activeRow)
        return;
    _activeRow = row;
    emit activeRowChanged();
}

void ReviewState::setFollowing(bool following)
{
    if (following == _following)
        return;
    _following = following;
    emit followingChanged();
}

void ReviewState::rememberSettingsOfShownFile(std::optional<QString> language, std::optional<QString> model)
{
    _shownLanguage = std::move(language);
    _shownModel = std::move(model);
    setSettingsChanged(false);
}

void ReviewState::setSettingsChanged(bool changed)
{
    if (changed == _settingsChanged)
        return;
    _settingsChanged = changed;
    emit settingsChangedChanged();
}

} // namespace quenlith::review
