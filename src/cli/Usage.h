#pragma once

#include <QString>
#include <QStringList>

namespace quenlith::cli {

// The commands quenlith-cli knows, in the order the usage lists them.
const QStringList &commandNames();

// The whole usage: every command, the models, languages and exit statuses.
QString fullUsage();

// The usage of one command with what it does, and the exit statuses.
QString commandUsage(const QString &command);

// Only the command's synopsis lines, shown under a usage error.
QString commandSynopsis(const QString &command);

} // namespace quenlith::cli
