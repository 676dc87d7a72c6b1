#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quenlith::test {

// This process's environment with HOME at `home` and the XDG folders at their
// defaults below it, so a program keeps all its files in that home.
inline QProcessEnvironment environmentWithHome(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(variable));
    return environment;
}

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program of the build (quenlith-cli by default) as a real process.
inline CliResult runProgram(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                            int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Tests live beside the programs in build/bin; CTest also says so explicitly.
    const QString bin = qEnvironmentVariable("QUENLITH_BIN", QCoreApplication::applicationDirPath());
    process.start(bin + QLatin1Char('/') + program, arguments);
    process.waitForFinished(timeoutMs);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

inline CliResult runCli(const QStringList &arguments,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    return runProgram(QStringLiteral("quenlith-cli"), arguments, environment);
}

} // namespace quenlith::test
