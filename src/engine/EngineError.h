#pragma once

#include "core/Failure.h"

#include <optional>

namespace quenlith {

// A failure of the speech engine: what went wrong, decided where it
// happened, with a code and details for the log.
class EngineError : public Failure {
public:
    enum class Kind {
        Unprepared,   // there is no engine to give work to
        StartFailed,  // the worker program could not be started
        LoadFailed,   // the worker could not load the model
        ReadyTimeout, // the worker did not report ready in time
        NoAnswer,     // the worker did not answer in time
        WorkerEnded,  // the worker ended (a crash, a signal or an exit)
        BadAnswer,    // the worker's answer could not be read
        Busy,         // the worker is already recognising a file
        Encoding,     // the answer held bytes that are not UTF-8 or broke its JSON
        Cancelled,    // the recognition was ended on request (the worker is gone with it)
        Failed,       // anything else the engine reported
    };

    EngineError(Kind kind, QString code, const QString &message, QString details = QString())
        : Failure(message), _kind(kind), _code(std::move(code)), _details(std::move(details))
    {
    }

    Kind kind() const { return _kind; }
    const QString &code() const { return _code; }
    const QString &details() const { return _details; }
    // For WorkerEnded: the signal that ended the worker, when one did.
    std::optional<int> signal() const { return _signal; }
    EngineError &withSignal(int signal)
    {
        _signal = signal;
        return *this;
    }

private:
    Kind _kind;
    QString _code;
    QString _details;
    std::optional<int> _signal;
};

} // namespace quenlith
