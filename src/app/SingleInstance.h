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
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance; false when another runs
    // (it has been asked to show its window).
    bool claim();

signals:
    void activationRequested();

private:
    QString _name;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
};

} // namespace quenlith
