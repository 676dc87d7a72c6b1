#pragma once

#include <QDebug>
#include <QString>

namespace quenlith {

// One line on the diagnostic console (standard error). Lines open with a symbol
// that marks their kind; continuation lines start with three spaces. Tests read
// the lines through Qt's message handler.
inline void logLine(const QString &line)
{
    qInfo().noquote() << line;
}

} // namespace quenlith
