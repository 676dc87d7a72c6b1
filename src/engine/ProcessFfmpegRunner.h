#pragma once

#include "platform/FfmpegRunner.h"

namespace quenlith {

// Runs the `ffmpeg` and `ffprobe` programs found on the PATH as child
// processes with argument lists, awaiting them through QCoro.
class ProcessFfmpegRunner : public FfmpegRunner {
public:
    QCoro::Task<FfmpegResult> ffmpeg(QStringList arguments) override;
    QCoro::Task<FfmpegResult> ffprobe(QStringList arguments) override;
    QCoro::Task<FfmpegResult> ffmpegStoppable(QStringList arguments, FfmpegStop *stop) override;

    static QCoro::Task<FfmpegResult> run(QString program, QStringList arguments, FfmpegStop *stop = nullptr);
};

} // namespace quenlith
