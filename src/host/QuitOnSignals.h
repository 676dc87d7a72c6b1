#pragma once

#include <QObject>

class QSocketNotifier;

namespace quenlith {

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the application loop,
// so the stores are closed and their lock files removed as on any other exit.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject *parent = nullptr);

private:
    QSocketNotifier *_notifier = nullptr;
};

} // namespace quenlith
