#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith {
class TranscriptionService;
}
namespace quenlith::status {
class PageStatus;
}

namespace quenlith::runs {

class WorkGate;

// The card's "Resume" and "Skip Chunk & Resume": continue an interrupted long
// recording with the chunk that was interrupted, or after it. Both go through
// the page's single gate of engine work.
namespace ResumeActions {
QCoro::Task<> resume(WorkGate &gate, TranscriptionService &service, status::PageStatus &status, QString path,
                     bool skipChunk);
}

} // namespace quenlith::runs
