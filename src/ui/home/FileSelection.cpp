/*
 * Edits a copy of the ticked set and hands it to setSelection, which signals only when the set
 * changed.
 */
#include "FileSelection.h"

#include "HomePageState.h"

namespace quenlith::home::FileSelection {

void toggleFileSelection(HomePageState &state, const QString &path)
{
    QSet<QString> ticks = state._selectedFiles;
    // remove() returns false when the path was not ticked, so it is ticked instead.
    if (!ticks.remove(path))
        ticks.insert(path);
    state.setSelection(std::move(ticks));
}

void _toggleSubfolderSelection(HomePageState &state, const QStringList &paths)
{
    QSet<QString> ticks = state._selectedFiles;
    // For an empty list, allTicked is false, the loop does nothing and the set is unchanged.
    const bool allTicked =
        !paths.isEmpty() && std::all_of(paths.cbegin(), paths.cend(), [&](const QString &p) { return ticks.contains(p); });
    for (const QString &path : paths) {
        if (allTicked)
            ticks.remove(path);
        else
            ticks.insert(path);
    }
    state.setSelection(std::move(ticks));
}

} // namespace quenlith::home::FileSelection
