#include "ResumeActions.h"

#include "HomePageState.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/TranscriptionService.h"

#include <QPointer>

namespace quenlith::home::ResumeActions {

QCoro::Task<> resume(HomePageState &state, QString path, bool skipChunk)
{
    if (!state.beginEngineWork())
        co_return;
    QPointer<HomePageState> page(&state);
    TranscriptionService &service = state.transcriptionService();
    state.setBusy(true);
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
    state.setBusy(false);
    state.endEngineWork();
    if (failure.isEmpty())
        co_return;
    const QString text = (skipChunk ? QStringLiteral("Error skipping chunk: ") : QStringLiteral("Error resuming: ")) + failure;
    logLine(QStringLiteral("❌ %1").arg(text));
    state._showMessage(text, true);
}

} // namespace quenlith::home::ResumeActions
