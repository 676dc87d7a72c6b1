#pragma once

#include "core/LanguageCatalogue.h"

#include <QString>

namespace quenlith::RecordLanguage {

// Language codes in records are one of the thirteen the engine accepts:
// writers store "en" in place of any other code, and readers read any other
// code as "en".
inline QString normalized(const QString &code)
{
    return isEngineSupportedCode(code) ? code : QStringLiteral("en");
}

} // namespace quenlith::RecordLanguage
