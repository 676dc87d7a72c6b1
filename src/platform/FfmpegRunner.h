#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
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

// Asks a running FFmpeg to stop (the process is killed).
class FfmpegStop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void stop()
    {
        _stopped = true;
        emit stopRequested();
    }
    bool stopped() const { return _stopped; }

signals:
    void stopRequested();

private:
    bool _stopped = false;
};

// Runs the FFmpeg programs with an argument list (never through a shell) and
// awaits their exit without blocking the UI thread.
class FfmpegRunner {
public:
    virtual ~FfmpegRunner() = default;
    virtual QCoro::Task<FfmpegResult> ffmpeg(QStringList arguments) = 0;
    virtual QCoro::Task<FfmpegResult> ffprobe(QStringList arguments) = 0;
    // ffmpeg that `stop` can end early (it then fails with "stopped").
    virtual QCoro::Task<FfmpegResult> ffmpegStoppable(QStringList arguments, FfmpegStop *stop)
    {
        Q_UNUSED(stop);
        FfmpegResult result = co_await ffmpeg(std::move(arguments));
        co_return result;
    }
};

} // namespace quenlith
