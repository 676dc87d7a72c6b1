#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quenlith::test {

// Collects the diagnostic log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }
    bool anyStartsWith(const QString &prefix) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler _previous;
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline void appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(bytes);
}

QByteArray fromHex(const char *spacedHex);

// The process ids of the living children of `parent` whose program is `name`.
QList<qint64> childProcesses(qint64 parent, const QString &name);
// True while the process exists and has not ended (a zombie has ended).
bool processRuns(qint64 pid);

// A put frame whose checksum is right but whose key kind (`kind`) no store
// can read: opening a file that holds it fails instead of cutting a tail.
QByteArray unreadableFrame(const QByteArray &key = "a", const QByteArray &value = "1", char kind = 9);

// `size` bytes that look random and are the same on every run.
QByteArray randomBytes(int size);

// A second process that opens the store `name` in `folder`, puts `value`
// under `key` and keeps the store open (and locked) until release(), as the
// command line does while it works.
class StoreHolder {
public:
    StoreHolder(const QString &folder, const QString &name, const QString &key, const QString &value);
    ~StoreHolder();
    StoreHolder(const StoreHolder &) = delete;
    StoreHolder &operator=(const StoreHolder &) = delete;

    // Whether the process opened the store and holds it.
    bool holds() const { return _holds; }
    // The process closes the store and ends; returns when it has ended.
    void release();

private:
    qint64 _pid = -1;
    int _release = -1;
    bool _holds = false;
};

// The records of a store file as they are on disk, read without taking its
// lock (a running process may hold it).
struct StorePeek {
    QMap<QString, QString> records;
    bool clean = true; // no damaged bytes and no torn tail
    QString problem;
};
StorePeek peekStore(const QString &path);

// Points HOME (and the XDG folders) at a temporary folder for the life of the object.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return _dir.path(); }
    QString documents() const { return _dir.path() + QStringLiteral("/Documents"); }

private:
    QTemporaryDir _dir;
    QByteArray _oldHome;
    QByteArray _oldTmp;
};

} // namespace quenlith::test
