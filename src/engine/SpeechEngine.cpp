#include "SpeechEngine.h"

#include "core/Failure.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <sched.h>

#include <algorithm>

namespace quenlith {

QString userHomeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        throw Failure(QStringLiteral("Cannot determine user home directory"));
    return home;
}

int recognitionThreads()
{
    static const int threads = [] {
        // Physical cores among the processors this process may run on: two
        // hardware threads of one core count once.
        const int logical = std::max(1, QThread::idealThreadCount());
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return logical;
        QSet<QString> cores;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            // The hardware threads of one core list the same siblings (core ids
            // alone repeat across clusters on some processors).
            const QString topology = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
            QFile siblings(topology + QStringLiteral("core_cpus_list"));
            if (!siblings.open(QIODevice::ReadOnly)) {
                siblings.setFileName(topology + QStringLiteral("thread_siblings_list"));
                if (!siblings.open(QIODevice::ReadOnly))
                    return logical;
            }
            cores.insert(QString::fromLatin1(siblings.readAll().trimmed()));
        }
        return cores.isEmpty() ? logical : std::clamp(int(cores.size()), 1, logical);
    }();
    return threads;
}

QString engineModelFolder()
{
    // The per-user data folder of the XDG base directories; a relative value
    // is not valid there and is ignored.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir(userHomeFolder()).filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("Quenlith/engine"));
}

QString engineModelPath(SpeechModel model)
{
    return QDir(engineModelFolder()).filePath(QStringLiteral("ggml-%1.bin").arg(modelInfo(model).engineName));
}

} // namespace quenlith
