#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace quenlith {

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent), _name(QStringLiteral("quenlith-%1").arg(::getuid()))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    _lock = std::make_unique<QLockFile>(QDir(folder).filePath(_name + QStringLiteral(".instance")));
    _lock->setStaleLockTime(0); // held for the process's life; stale only when its owner is gone
    if (!_lock->tryLock(0)) {
        QLocalSocket socket;
        socket.connectToServer(_name);
        if (socket.waitForConnected(1000)) {
            socket.write("activate\n");
            socket.waitForBytesWritten(1000);
        }
        return false;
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
    return true;
}

} // namespace quenlith
