#include "WindowTitleFollower.h"

#include "HomePageState.h"
#include "services/TranscriptionService.h"

#include <QWidget>

namespace quenlith::home {

WindowTitleFollower::WindowTitleFollower(HomePageState &state, QWidget *page, QObject *parent)
    : QObject(parent), _state(state), _page(page)
{
    connect(&state, &HomePageState::libraryChanged, this, &WindowTitleFollower::refresh);
    connect(&state.transcriptionService(), &TranscriptionService::entryChanged, this, &WindowTitleFollower::refresh);
}

QString WindowTitleFollower::titleFor(const HomePageState &state)
{
    const QString name = QStringLiteral("Quenlith");
    if (!state._isTranscribing)
        return name;
    for (const auto &entry : state.transcriptionService().queue())
        if (entry->status == TranscriptionStatus::processing)
            return QStringLiteral("%1 — %2 (%3%)").arg(name, entry->name()).arg(qRound(entry->progress * 100));
    return name;
}

void WindowTitleFollower::refresh()
{
    if (QWidget *window = _page->window())
        window->setWindowTitle(titleFor(_state));
}

} // namespace quenlith::home
