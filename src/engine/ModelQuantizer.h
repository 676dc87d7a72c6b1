#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith {

// whisper.cpp's own quantizer (quenlith-quantize, installed beside the
// engine worker), run as a program of its own with an argument list.
class ModelQuantizer {
public:
    struct Outcome {
        bool succeeded = false;
        QString output; // what the program said, for the log
    };

    // Writes `target`, a q8_0 copy of the f16 model `source`. A program not
    // found, a crash or an exit status other than 0 is a failure.
    static QCoro::Task<Outcome> toQ8(QString source, QString target);
    // Where the program is: beside the application, or $QUENLITH_QUANTIZER.
    static QString programPath();
};

} // namespace quenlith
