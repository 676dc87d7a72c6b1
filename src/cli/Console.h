#pragma once

#include <QTextStream>

namespace quenlith::cli {

// Standard output and standard error as text streams.
inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

inline QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace quenlith::cli
