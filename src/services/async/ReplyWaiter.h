#pragma once

#include <QNetworkReply>
#include <QObject>

namespace quenlith {

// Wakes a coroutine on any progress of a network reply: headers, data or its end.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    explicit ReplyWaiter(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWaiter::woke);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyWaiter::woke);
        connect(reply, &QNetworkReply::finished, this, &ReplyWaiter::woke);
    }

signals:
    void woke();
};

} // namespace quenlith
