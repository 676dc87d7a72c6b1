#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith::home {

class HomePageState;

// The card's "Resume" and "Skip Chunk & Resume": continue an interrupted long
// recording one chunk, or two chunks, after the last one that was kept.
namespace ResumeActions {
QCoro::Task<> resume(HomePageState &state, QString path, bool skipChunk);
}

} // namespace quenlith::home
