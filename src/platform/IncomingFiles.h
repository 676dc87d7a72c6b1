#pragma once

#include <QObject>
#include <QStringList>

namespace quenlith {

// Files the desktop hands the app from outside: those named on the command
// line of the first start, and those a file manager's "Open With" sends to the
// running window. Kept here until the library can take them.
class IncomingFiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Absolute paths, in the order given.
    void add(const QStringList &paths);
    bool isEmpty() const { return _waiting.isEmpty(); }
    // What arrived and was not taken yet; taking empties the list.
    QStringList take();

signals:
    void arrived();

private:
    QStringList _waiting;
};

} // namespace quenlith
