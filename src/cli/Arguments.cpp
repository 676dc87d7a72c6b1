#include "Arguments.h"

#include "CliErrors.h"

namespace quenlith::cli {

namespace {

bool looksLikeOption(const QString &argument)
{
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
}

} // namespace

Arguments parseArguments(const QStringList &arguments, const QStringList &valueOptions, const QStringList &flagOptions)
{
    Arguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QStringLiteral("--")) {
            parsed.positionals += arguments.mid(i + 1);
            break;
        }
        if (!looksLikeOption(argument)) {
            parsed.positionals << argument;
            continue;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (flagOptions.contains(name)) {
            if (equals >= 0)
                throw UsageError(QStringLiteral("option %1 takes no value").arg(name));
            if (parsed.flags.contains(name))
                throw UsageError(QStringLiteral("option %1 is given twice").arg(name));
            parsed.flags.insert(name);
            continue;
        }
        if (!valueOptions.contains(name))
            throw UsageError(QStringLiteral("unknown option: %1").arg(name));
        if (parsed.options.contains(name))
            throw UsageError(QStringLiteral("option %1 is given twice").arg(name));
        QString value;
        if (equals >= 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1]))
            value = arguments[++i];
        if (value.isEmpty())
            throw UsageError(QStringLiteral("option %1 needs a value").arg(name));
        parsed.options.insert(name, value);
    }
    return parsed;
}

bool asksForHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("--"))
            return false;
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            return true;
    }
    return false;
}

} // namespace quenlith::cli
