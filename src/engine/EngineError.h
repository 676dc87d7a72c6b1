#pragma once

#include "core/Failure.h"

namespace quenlith {

// A failure of the speech engine that carries a code, a message and details.
class EngineError : public Failure {
public:
    EngineError(QString code, const QString &message, QString details = QString())
        : Failure(message), _code(std::move(code)), _details(std::move(details))
    {
    }
    const QString &code() const { return _code; }
    const QString &details() const { return _details; }

    // Signs that the engine's answer could not be encoded or decoded: bytes
    // that are not UTF-8, or a JSON layer's type error.
    bool isUtf8OrJsonFailure() const
    {
        return _code.contains(QStringLiteral("type_error")) || _code.contains(QStringLiteral("316")) ||
               message().contains(QStringLiteral("invalid UTF-8")) || message().contains(QStringLiteral("json.exception"));
    }

private:
    QString _code;
    QString _details;
};

} // namespace quenlith
