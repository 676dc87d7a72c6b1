#include "ProcessFfmpegRunner.h"

#include "platform/SignalWait.h"

#include <QCoroProcess>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace quenlith {

QCoro::Task<FfmpegResult> ProcessFfmpegRunner::ffmpeg(QStringList arguments)
{
    // -nostdin: never read the terminal; -hide_banner keeps the log short.
    arguments.prepend(QStringLiteral("-nostdin"));
    arguments.prepend(QStringLiteral("-hide_banner"));
    return run(QStringLiteral("ffmpeg"), std::move(arguments));
}

QCoro::Task<FfmpegResult> ProcessFfmpegRunner::ffmpegStoppable(QStringList arguments, FfmpegStop *stop)
{
    arguments.prepend(QStringLiteral("-nostdin"));
    arguments.prepend(QStringLiteral("-hide_banner"));
    return run(QStringLiteral("ffmpeg"), std::move(arguments), stop);
}

QCoro::Task<FfmpegResult> ProcessFfmpegRunner::ffprobe(QStringList arguments)
{
    arguments.prepend(QStringLiteral("-hide_banner"));
    return run(QStringLiteral("ffprobe"), std::move(arguments));
}

QCoro::Task<FfmpegResult> ProcessFfmpegRunner::run(QString program, QStringList arguments, FfmpegStop *stopper)
{
    QPointer<FfmpegStop> stop(stopper);
    FfmpegResult result;
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        result.failure = QStringLiteral("%1 was not found on the PATH").arg(program);
        co_return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    auto coro = qCoro(process);
    const bool started = co_await coro.start(executable, arguments);
    if (!started) {
        result.failure = process.errorString();
        co_return result;
    }
    // Decoding hours of media legitimately takes minutes; the bound only
    // guards against a process that never ends.
    if (stopper) {
        QProcess *running = &process;
        while (running->state() != QProcess::NotRunning && stop && !stop->stopped()) {
            co_await waitForWake([running, stopper](WakeRelay *relay) {
                QObject::connect(running, &QProcess::finished, relay, &WakeRelay::fire);
                QObject::connect(stopper, &FfmpegStop::stopRequested, relay, &WakeRelay::fire);
            }, std::chrono::hours(12));
        }
        if (running->state() != QProcess::NotRunning) {
            running->kill();
            co_await coro.waitForFinished(std::chrono::seconds(10));
            result.output = QString::fromUtf8(process.readAll());
            result.failure = QStringLiteral("%1 was stopped").arg(program);
            co_return result;
        }
    } else {
        co_await coro.waitForFinished(std::chrono::hours(12));
    }
    result.output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit)
        result.returnCode = process.exitCode();
    else
        result.failure = QStringLiteral("%1 crashed: %2").arg(program, process.errorString());
    co_return result;
}

} // namespace quenlith
