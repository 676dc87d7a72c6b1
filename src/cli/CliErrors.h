#pragma once

#include "ExitCodes.h"
#include "core/Failure.h"

namespace quenlith::cli {

// A failure of a command that ends it with a known exit status.
class CommandError : public Failure {
public:
    CommandError(int exitCode, const QString &message) : Failure(message), _exitCode(exitCode) {}
    int exitCode() const noexcept { return _exitCode; }

private:
    int _exitCode;
};

// The command line itself is wrong; the command's usage is shown with it.
class UsageError : public CommandError {
public:
    explicit UsageError(const QString &message) : CommandError(exitcode::kUsage, message) {}
};

} // namespace quenlith::cli
