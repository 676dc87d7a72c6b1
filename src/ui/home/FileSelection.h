#pragma once

#include <QStringList>

namespace quenlith::home {

class HomePageState;

// The ticks of the file list: the set the toolbar's actions work on.
namespace FileSelection {

// Ticks or unticks one file.
void toggleFileSelection(HomePageState &state, const QString &path);
// Unticks all of `paths` when every one is ticked, else ticks them all.
void _toggleSubfolderSelection(HomePageState &state, const QStringList &paths);

} // namespace FileSelection
} // namespace quenlith::home
