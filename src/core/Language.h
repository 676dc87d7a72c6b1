#pragma once

#include <QString>

namespace quenlith {

// One entry of the language catalogue.
struct Language {
    QString name;       // English name, used in messages and prompts
    QString nativeName; // the language's name in itself
    QString country;    // matched by the chooser's search
    QString region;     // second line of a chooser entry
    QString flag;       // flag emoji
    QString isoCode;    // ISO 639-1 code
};

} // namespace quenlith
