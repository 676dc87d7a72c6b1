#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace quenlith {

// One recognised segment as an object: start and end (an integer counts 10 ms
// units, a real number milliseconds) and its text.
struct RecognizedSegment {
    QVariant fromTs;
    QVariant toTs;
    QString text;
};

} // namespace quenlith

Q_DECLARE_METATYPE(quenlith::RecognizedSegment)
