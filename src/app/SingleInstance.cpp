#include "SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace quenlith {

namespace {

// A request is this word and the list of files, in QDataStream's encoding:
// any character a path may hold (newlines, quotes) arrives as it was sent.
const QString kOpenRequest = QStringLiteral("quenlith-open");
// Long enough for a window busy with its own work to read the request.
constexpr int kWaitMs = 10000;

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(const QStringList &files)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Full paths in the user's runtime folder, so nothing lands in the shared /tmp.
    const QString base = QDir(folder).filePath(QStringLiteral("quenlith-%1-instance").arg(::getuid()));
    _name = base + QStringLiteral(".socket");
    _lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    _lock->setStaleLockTime(0); // held for the process's life; stale only when its owner is gone
    if (!_lock->tryLock(0)) {
        if (_lock->error() != QLockFile::LockFailedError) {
            // Not another instance: the lock file itself cannot be made.
            _error = QStringLiteral("Cannot create the lock file %1 that keeps Quenlith to one window (%2). "
                                    "Check that the folder exists and belongs to you.")
                         .arg(base + QStringLiteral(".lock"),
                              _lock->error() == QLockFile::PermissionError ? QStringLiteral("permission denied")
                                                                           : QStringLiteral("unknown error"));
            return Claim::Failed;
        }
        if (!handOver(files) && !files.isEmpty()) {
            _error = QStringLiteral("Quenlith is already running but did not confirm that it received the files. "
                                    "If they do not appear in its list, open them again.");
            return Claim::Failed;
        }
        return Claim::AlreadyRunning;
    }
    QLocalServer::removeServer(_name);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_name))
        qWarning("quenlith: files given to a later start cannot reach this window: %s",
                 qPrintable(_server->errorString()));
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = _server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readRequest(peer); });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return Claim::First;
}

bool SingleInstance::handOver(const QStringList &files)
{
    QLocalSocket socket;
    socket.connectToServer(_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kOpenRequest << files;
    socket.write(request);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    // The running window answers once it has read the whole request.
    return socket.waitForReadyRead(kWaitMs) && socket.readAll().startsWith("ok");
}

void SingleInstance::readRequest(QLocalSocket *peer)
{
    QDataStream in(peer);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    QString word;
    QStringList files;
    in >> word >> files;
    if (!in.commitTransaction())
        return; // the rest of the request is still on its way
    if (word != kOpenRequest) {
        peer->abort();
        return;
    }
    peer->write("ok\n");
    peer->flush();
    if (!files.isEmpty())
        emit filesHanded(files);
    emit activationRequested();
}

} // namespace quenlith
