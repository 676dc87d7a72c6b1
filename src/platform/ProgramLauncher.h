#pragma once

#include <QString>
#include <QStringList>

namespace quenlith {

// Starts a program of the user's system in the background, detached from this
// process, so that it keeps running when the app ends (the local AI server).
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Throws a Failure with the reason when the program cannot be started
    // (not found on the PATH, not executable).
    virtual void startDetached(const QString &program, const QStringList &arguments) = 0;
};

} // namespace quenlith
