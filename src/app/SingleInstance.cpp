#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace quenlith {

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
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
        QLocalSocket socket;
        socket.connectToServer(_name);
        if (socket.waitForConnected(1000)) {
            socket.write("activate\n");
            socket.waitForBytesWritten(1000);
        }
        return Claim::AlreadyRunning;
    }
    QLocalServer::removeServer(_name);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    _server->listen(_name);
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = _server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit activationRequested();
        }
    });
    return Claim::First;
}

} // namespace quenlith
