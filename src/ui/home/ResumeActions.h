#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith::home {

class HomePageState;

// The card's "Resume" and "Skip Chunk & Resume": continue an interrupted long
// recording with the chunk that was interrupted, or after it. Both go through
// the page's single gate of engine work.
namespace ResumeActions {
QCoro::Task<> resume(HomePageState &state, QString path, bool skipChunk);
}

} // namespace quenlith::home
