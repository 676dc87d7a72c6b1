#pragma once

#include "Language.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace quenlith {

// The thirteen codes the speech engine is set up for, in their fixed order.
const QStringList &engineSupportedCodes();
bool isEngineSupportedCode(const QString &code);
// "Unsupported language: <code>. Supported: <the thirteen codes>".
QString unsupportedLanguageMessage(const QString &code);

// The whole catalogue, built once at first use.
const QList<Language> &supportedLanguages();

QList<Language> getEngineSupportedLanguages();
std::optional<Language> getLanguageByIsoCode(const QString &code);
QList<Language> getSortedLanguages();

// English name of an engine-supported code, "English" for anything else.
QString languageNameOrEnglish(const QString &code);

} // namespace quenlith
