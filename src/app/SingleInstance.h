#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

namespace quenlith {

// One desktop app per user: the first start holds a lock file and listens on a
// local socket in the runtime folder; a later start asks it to come to the
// front and then leaves, so two windows never share the stores.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,          // this process is the one instance
        AlreadyRunning, // another runs and was asked to show its window
        Failed,         // the lock could not be taken for another reason (see error())
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Why the claim failed, in words for the user.
    QString error() const { return _error; }

signals:
    void activationRequested();

private:
    QString _name;
    QString _error;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
};

} // namespace quenlith
