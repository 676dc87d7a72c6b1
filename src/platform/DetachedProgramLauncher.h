#pragma once

#include "ProgramLauncher.h"

namespace quenlith {

// Looks the program up on the PATH (or takes it as a path) and starts it with
// QProcess::startDetached, in the home folder, its output discarded: a server
// writes a log line per request, which does not belong on our console.
class DetachedProgramLauncher : public ProgramLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments) override;
};

} // namespace quenlith
