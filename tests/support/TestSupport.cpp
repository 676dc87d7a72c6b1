#include "TestSupport.h"

#include "store/RecordStore.h"
#include "store/StoreFrame.h"
#include "store/StoreScan.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

namespace quenlith::test {

namespace {
QMutex captureMutex;
QStringList *captured = nullptr;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&captureMutex);
    captured = new QStringList;
    _previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(_previous);
    QMutexLocker lock(&captureMutex);
    delete captured;
    captured = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&captureMutex);
    if (captured)
        captured->append(message);
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&captureMutex);
    return captured ? *captured : QStringList();
}

bool LogCapture::anyStartsWith(const QString &prefix) const
{
    for (const QString &line : lines())
        if (line.startsWith(prefix))
            return true;
    return false;
}

namespace {

// The fields of /proc/<pid>/stat after the program name ("state ppid ..."),
// and the name; empty when the process does not exist.
QStringList processStat(const QString &pid, QString *name = nullptr)
{
    // "pid (name) state ppid ...": the name may hold spaces, the fields after it do not.
    const QString stat = QString::fromUtf8(readAll(QStringLiteral("/proc/%1/stat").arg(pid)));
    const qsizetype open = stat.indexOf(QLatin1Char('('));
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    if (name)
        *name = stat.mid(open + 1, close - open - 1);
    return stat.mid(close + 2).split(QLatin1Char(' '));
}

} // namespace

QList<qint64> childProcesses(qint64 parent, const QString &name)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QString program;
        const QStringList fields = isPid ? processStat(entry, &program) : QStringList();
        if (fields.size() >= 2 && fields[0] != QStringLiteral("Z") && fields[1].toLongLong() == parent && program == name)
            found << pid;
    }
    return found;
}

bool processRuns(qint64 pid)
{
    const QStringList fields = processStat(QString::number(pid));
    return !fields.isEmpty() && fields[0] != QStringLiteral("Z");
}

QByteArray fromHex(const char *spacedHex)
{
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', ""));
}

QByteArray unreadableFrame(const QByteArray &key, const QByteArray &value, char kind)
{
    QByteArray frame = StoreFrame::encodePut(key, value);
    frame[4] = kind;
    const std::uint32_t crc = StoreFrame::crc32(frame.constData(), std::size_t(frame.size() - 4));
    for (int i = 0; i < 4; ++i)
        frame[frame.size() - 4 + i] = char((crc >> (8 * i)) & 0xff);
    return frame;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = 2463534242u; // xorshift32 from a fixed seed
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state & 0xff);
    }
    return bytes;
}

StoreHolder::StoreHolder(const QString &folder, const QString &name, const QString &key, const QString &value)
{
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        char byte = 0;
        try {
            auto store = RecordStore::open(folder, name);
            store->put(key, value);
            byte = 1;
            (void)!::write(ready[1], &byte, 1);
            // Held until the other end closes (release() or the test's end).
            (void)!::read(release[0], &byte, 1);
        } catch (...) {
            (void)!::write(ready[1], &byte, 1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    _pid = child;
    _release = release[1];
    char byte = 0;
    _holds = child > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 1;
    ::close(ready[0]);
}

StoreHolder::~StoreHolder()
{
    release();
}

void StoreHolder::release()
{
    if (_release >= 0) {
        ::close(_release);
        _release = -1;
    }
    if (_pid > 0) {
        ::waitpid(pid_t(_pid), nullptr, 0);
        _pid = -1;
    }
    _holds = false;
}

StorePeek peekStore(const QString &path)
{
    StorePeek peek;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        peek.clean = false;
        peek.problem = QStringLiteral("cannot open %1").arg(path);
        return peek;
    }
    try {
        const StoreScan scan = scanStoreFile(fd);
        peek.clean = !scan.hasDamage() && !scan.hasTornTail();
        peek.problem = scan.describeDamage() + scan.tornTailReason;
        for (const auto &[key, entry] : scan.textKeys) {
            QByteArray value(qsizetype(std::max<qint64>(entry.valueSize(), 0)), Qt::Uninitialized);
            if (::pread(fd, value.data(), size_t(value.size()), entry.valueOffset()) == value.size())
                peek.records.insert(key, *StoreFrame::decodeText(value.constData(), value.size(), false));
        }
    } catch (const std::exception &error) {
        peek.clean = false;
        peek.problem = QString::fromUtf8(error.what());
    }
    ::close(fd);
    return peek;
}

TemporaryHome::TemporaryHome() : _oldHome(qgetenv("HOME")), _oldTmp(qgetenv("TMPDIR"))
{
    qputenv("HOME", _dir.path().toLocal8Bit());
    // A temporary folder of its own, so tests running side by side never share bridge files.
    QDir(_dir.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", (_dir.path() + QStringLiteral("/tmp")).toLocal8Bit());
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_RUNTIME_DIR"})
        qunsetenv(variable);
    QDir(_dir.path()).mkpath(QStringLiteral("Documents"));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", _oldHome);
    if (_oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", _oldTmp);
}

} // namespace quenlith::test
