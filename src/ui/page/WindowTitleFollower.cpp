#include "ui/page/WindowTitleFollower.h"

#include "services/transcription/TranscriptionService.h"
#include "ui/runs/WorkGate.h"

#include <QWidget>

namespace quenlith::page {

WindowTitleFollower::WindowTitleFollower(const TranscriptionService &service, const runs::WorkGate &gate, QWidget *page,
                                         QObject *parent)
    : QObject(parent), _service(service), _gate(gate), _page(page)
{
    connect(&gate, &runs::WorkGate::transcribingChanged, this, &WindowTitleFollower::refresh);
    connect(&service.mediaQueue(), &MediaQueue::entryChanged, this, &WindowTitleFollower::refresh);
}

QString WindowTitleFollower::titleFor(const TranscriptionService &service, bool transcribing)
{
    const QString name = QStringLiteral("Quenlith");
    if (!transcribing)
        return name;
    for (const auto &entry : service.queue())
        if (entry->status == TranscriptionStatus::processing)
            return QStringLiteral("%1 — %2 (%3%)").arg(name, entry->name()).arg(qRound(entry->progress * 100));
    return name;
}

void WindowTitleFollower::refresh()
{
    if (QWidget *window = _page->window())
        window->setWindowTitle(titleFor(_service, _gate.isTranscribing()));
}

} // namespace quenlith::page
