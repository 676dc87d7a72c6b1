#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

// Outcome of one run of ffmpeg or ffprobe.
struct FfmpegResult {
    std::optional<int> returnCode; // none when the program did not run to an exit code
    QString output;                // everything it wrote to stdout and stderr
    QString failure;               // why it could not run, when it could not
    bool succeeded() const { return returnCode && *returnCode == 0; }
};

// Runs the FFmpeg programs with an argument list (never through a shell) and
// awaits their exit without blocking the UI thread.
class FfmpegRunner {
public:
    virtual ~FfmpegRunner() = default;
    virtual QCoro::Task<FfmpegResult> ffmpeg(QStringList arguments) = 0;
    virtual QCoro::Task<FfmpegResult> ffprobe(QStringList arguments) = 0;
};

} // namespace quenlith
