#pragma once

#include <QObject>

namespace quenlith {

// The desktop's light or dark preference. The host follows the desktop's
// setting and emits changed() when the user switches it.
class Appearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isDark() const = 0;

signals:
    void changed();
};

} // namespace quenlith
