#pragma once

#include <QString>

namespace quenlith {

// Where the app's own helper programs (the engine worker, the quantizer)
// are: beside the program in a build tree, in <prefix>/libexec/quenlith once
// installed. Found from the program's own folder, so a moved prefix works.
class HelperProgram {
public:
    // The path of `name`; the installed place when it is found nowhere, so
    // an error names where it was expected.
    static QString path(const QString &name);
};

} // namespace quenlith
