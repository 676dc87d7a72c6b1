#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace quenlith {

class RecordStore;

// Media durations: measured once with ffprobe and remembered in file_metadata
// under <file key>_duration, so a folder opened again is listed without probing.
namespace MediaDurations {

// The stored duration when there is a record (none when it is not a number
// greater than 0: a stored value is never replaced); otherwise the measured
// one, which is then stored. None when it cannot be measured (nothing stored,
// so the next addition probes again).
QCoro::Task<std::optional<double>> durationFor(QString path, RecordStore &metadata);

// Measures with ffprobe; none (logged) when the file is missing or gives no
// usable duration. Never fails.
QCoro::Task<std::optional<double>> _extractDuration(QString path);

// A stored text as a usable duration: a number greater than 0, else none.
std::optional<double> usableDuration(const QString &text);

// The stored text form: the shortest decimal that reads back as the same
// double, always with a fractional part ("60.0", "1234.5").
QString durationText(double seconds);

} // namespace MediaDurations
} // namespace quenlith
