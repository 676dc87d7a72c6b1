#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>

namespace quenlith::cli {

// One command's arguments split into options and the rest (files, keys, values).
struct Arguments {
    QMap<QString, QString> options; // "--model" -> "tiny"
    QSet<QString> flags;            // "--precise"
    QStringList positionals;
};

// Every option in `valueOptions` takes a value, as "--model tiny" or
// "--model=tiny"; those in `flagOptions` take none. "--" ends the options, so
// a file may begin with a dash. Throws UsageError for an unknown option, an
// option given twice, a value given to a flag, or a value option without its
// value: an option is never taken for a file name.
Arguments parseArguments(const QStringList &arguments, const QStringList &valueOptions,
                         const QStringList &flagOptions = {});

// True when "--help" or "-h" comes before any "--".
bool asksForHelp(const QStringList &arguments);

} // namespace quenlith::cli
