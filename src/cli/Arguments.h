#pragma once

#include <QMap>
#include <QStringList>

namespace quenlith::cli {

// One command's arguments split into options and the rest (files, keys, values).
struct Arguments {
    QMap<QString, QString> options; // "--model" -> "tiny"
    QStringList positionals;
};

// Every option in `valueOptions` takes a value, as "--model tiny" or
// "--model=tiny"; "--" ends the options, so a file may begin with a dash.
// Throws UsageError for an unknown option, an option given twice, or one
// without its value: an option is never taken for a file name.
Arguments parseArguments(const QStringList &arguments, const QStringList &valueOptions);

// True when "--help" or "-h" comes before any "--".
bool asksForHelp(const QStringList &arguments);

} // namespace quenlith::cli
