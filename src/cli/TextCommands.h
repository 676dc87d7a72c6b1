#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

namespace quenlith::cli {

// `quenlith-cli export srt|txt FILE`: the transcript stored for FILE as
// SubRip or clean text on standard output.
int runExport(const QStringList &arguments);

// `quenlith-cli summarize FILE [--language CODE]` and
// `quenlith-cli translate FILE --language CODE`: ask the local Ollama server,
// stream the answer to standard output and store it as the app does.
QCoro::Task<int> runSummarize(QStringList arguments);
QCoro::Task<int> runTranslate(QStringList arguments);

} // namespace quenlith::cli
