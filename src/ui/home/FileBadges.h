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

} // namespace quenlith::home
