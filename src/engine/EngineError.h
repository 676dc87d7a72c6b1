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

private:
    QString _code;
    QString _details;
};

} // namespace quenlith
