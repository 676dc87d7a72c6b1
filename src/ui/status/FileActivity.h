#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace quenlith::status {

// The line under a file's name while its summary or translation is being
// made out of sight ("Summarizing...", "Summary still being written...").
struct AiActivity {
    QString text;
    bool summary = true;  // drawn in the summary's colour, else the translation's
    bool running = false; // a batch run's turn on this file: the card's mark spins
    bool operator==(const AiActivity &) const = default;
};

// What is being done to a file outside the queue's own statuses, for its
// card: its playback copy in the making, and its AI work. The operations that
// do the work report it here; each change names the one file it concerns.
class FileActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QString> preparingAudio() const { return _preparingAudio; }
    void setPreparingAudio(std::optional<QString> path);

    AiActivity aiActivity(const QString &path) const { return _ai.value(path); }
    // An empty text clears the line.
    void setAiActivity(const QString &path, const AiActivity &activity);

    // A summary or translation of the file was stored: its marks may change.
    void resultsStored(const QString &path) { emit fileChanged(path); }

signals:
    void fileChanged(const QString &path);

private:
    std::optional<QString> _preparingAudio;
    QHash<QString, AiActivity> _ai;
};

} // namespace quenlith::status

Q_DECLARE_METATYPE(quenlith::status::AiActivity)
