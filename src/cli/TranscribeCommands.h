#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace quenlith::cli {

// `quenlith-cli transcribe [--model NAME] [--language CODE] FILE...` and
// `quenlith-cli resume [--model NAME] [--language CODE] FILE`: the app's transcription service without a
// window, on the same stores. Returns the exit status: 0 when every file was
// transcribed, 1 when any failed, 2 when nothing could start.
QCoro::Task<int> runTranscribe(QStringList arguments);
QCoro::Task<int> runResume(QStringList arguments);

} // namespace quenlith::cli
