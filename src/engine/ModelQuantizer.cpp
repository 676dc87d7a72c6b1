#include "ModelQuantizer.h"

#include "HelperProgram.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace quenlith {

QString ModelQuantizer::programPath()
{
    const QString chosen = qEnvironmentVariable("QUENLITH_QUANTIZER");
    if (!chosen.isEmpty())
        return chosen;
    return HelperProgram::path(QStringLiteral("quenlith-quantize"));
}

QCoro::Task<ModelQuantizer::Outcome> ModelQuantizer::toQ8(QString source, QString target)
{
    Outcome outcome;
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        outcome.output = QStringLiteral("the quantizer was not found at %1").arg(program);
        co_return outcome;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Between fork and exec: the quantizer ends with the app that
        // started it, rather than writing on after a quit.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    auto coro = qCoro(process);
    const QStringList arguments{source, target, QStringLiteral("q8_0")};
    const bool started = co_await coro.start(program, arguments);
    if (!started) {
        outcome.output = process.errorString();
        co_return outcome;
    }
    // A large model takes a minute or two on a slow machine; the bound only
    // guards against a program that never ends.
    co_await coro.waitForFinished(std::chrono::hours(1));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        co_await coro.waitForFinished(std::chrono::seconds(10));
    }
    outcome.output = QString::fromUtf8(process.readAll()).trimmed();
    outcome.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    co_return outcome;
}

} // namespace quenlith
