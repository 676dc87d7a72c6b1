#include "ResumeActions.h"

#include "HomePageState.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/TranscriptionService.h"

#include <QPointer>

namespace quenlith::home::ResumeActions {

QCoro::Task<> resume(HomePageState &state, QString path, bool skipChunk)
{
    QPointer<HomePageState> page(&state);
    TranscriptionService &service = state.transcriptionService();
    QString failure;
    try {
        const std::optional<int> last = co_await service.getLastSuccessfulChunk(path);
        if (page && last)
            co_await service.resumeChunkedTranscription(path, *last + (skipChunk ? 2 : 1));
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (failure.isEmpty() || !page)
        co_return;
    const QString text = (skipChunk ? QStringLiteral("Error skipping chunk: ") : QStringLiteral("Error resuming: ")) + failure;
    logLine(QStringLiteral("❌ %1").arg(text));
    state._showMessage(text, true);
}

} // namespace quenlith::home::ResumeActions
