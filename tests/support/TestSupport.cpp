#include "TestSupport.h"

#include "store/StoreFrame.h"
#include "store/StoreScan.h"

#include <fcntl.h>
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
