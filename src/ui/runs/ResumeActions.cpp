#include "ui/runs/ResumeActions.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/transcription/TranscriptionService.h"
#include "ui/runs/WorkGate.h"
#include "ui/status/PageStatus.h"

#include <QPointer>

namespace quenlith::runs::ResumeActions {

QCoro::Task<> resume(WorkGate &gate, TranscriptionService &service, status::PageStatus &status, QString path,
                     bool skipChunk)
{
    if (!gate.beginEngineWork())
        co_return;
    QPointer<WorkGate> page(&gate);
    gate.setTranscribing(true);
    QString failure;
    try {
        // After a crash, recovery has stored the interrupted chunk as the
        // resume point and skipped it: "Resume" tries that chunk again,
        // "Skip Chunk & Resume" goes on after it.
        const std::optional<int> last = co_await service.getLastSuccessfulChunk(path);
        if (page && last)
            co_await service.resumeChunkedTranscription(path, *last + (skipChunk ? 1 : 0));
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!page)
        co_return;
    gate.setTranscribing(false);
    gate.endEngineWork();
    if (failure.isEmpty())
        co_return;
    const QString text = (skipChunk ? QStringLiteral("Error skipping chunk: ") : QStringLiteral("Error resuming: ")) + failure;
    logLine(QStringLiteral("❌ %1").arg(text));
    status.showMessage(text, true);
}

} // namespace quenlith::runs::ResumeActions
