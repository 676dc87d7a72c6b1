#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace quenlith {

class Records;

// Tries again, every few seconds, the stores that another Quenlith process
// (the command line, say) held when they were opened, until each opens or
// fails for another reason. Each try reads the file on a worker thread.
class StoreReopener : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    explicit StoreReopener(Records &records, QObject *parent = nullptr);

    // Starts trying when some store is held elsewhere; stops by itself.
    void start();

signals:
    // The stores that could not be opened, or those repaired, changed.
    void storesChanged();

private:
    QCoro::Task<> tryAgain();
    void announceChanges();

    Records &_records;
    QTimer _timer;
    bool _trying = false;
    QMap<QString, QString> _announcedUnavailable;
    QMap<QString, QString> _announcedRepairs;
};

} // namespace quenlith
