#pragma once

#include <QString>

namespace quenlith::home {

class HomePageState;

// Opens a file of the list in the review pane: its stored summary and
// translation, the language and model it is viewed with, and a fresh player
// unless the player already holds that file.
namespace FileOpening {
void openFile(HomePageState &state, const QString &path);
}

} // namespace quenlith::home
