#pragma once

#include <QUrl>

namespace quenlith {

// Opens web addresses in the default browser and mailto: links in the mail program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the system could not open the address.
    virtual bool open(const QUrl &url) = 0;
};

} // namespace quenlith
