#pragma once

#include <QList>
#include <QString>

namespace quenlith::home {

class HomePageState;

// The marks a file's card carries under its name, in order: the first state
// that applies, then (for a transcribed file) what else is ready.
struct FileBadge {
    enum class Kind { PreparingAudio, Processing, Failed, CanResume, Transcribed, Summarized, Translated };
    Kind kind;
    QString text;
    QString tooltip;
};

struct FileFacts {
    QString path;
    int status = 0; // TranscriptionStatus
    bool canResume = false;
    bool transcribed = false;
    bool summarized = false;
    bool translated = false;
};

QList<FileBadge> badgesFor(const HomePageState &state, const FileFacts &file);

// The line under a file's name while its summary or translation is being
// made out of sight: "Summarizing..." in a batch run, or a note that the
// tab's run of a file no longer shown is still being written. Empty otherwise.
struct AiActivity {
    QString text;
    bool summary = true; // drawn in the summary's colour, else the translation's
};
AiActivity aiActivityOf(const HomePageState &state, const QString &path);

} // namespace quenlith::home
