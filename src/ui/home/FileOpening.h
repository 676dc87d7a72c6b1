#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith::home {

class HomePageState;
struct PageActions;

// Opens a file of the list in the review pane: its stored summary and
// translation, the language and model it is viewed with, and a fresh player
// unless the player already holds that file. An unsaved edit of another file
// is not dropped without asking.
namespace FileOpening {
QCoro::Task<> openFile(HomePageState &state, PageActions &actions, QString path);
}

} // namespace quenlith::home
