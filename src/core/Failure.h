#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace quenlith {

// A failure that carries a message text. Screens show it as "Exception: <message>".
class Failure : public std::exception {
public:
    explicit Failure(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// Text of any exception, for log lines and messages.
inline QString describe(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->message();
    return QString::fromUtf8(error.what());
}

} // namespace quenlith
