#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace quenlith::library {

// The marks a file's card carries under its name, in order: "Missing" for a
// file no longer at its path, the first state that applies, then (for a
// transcribed file) what else is ready.
struct FileBadge {
    enum class Kind { Missing, PreparingAudio, Processing, Failed, CanResume, Transcribed, Summarized, Translated };
    Kind kind;
    QString text;
    QString tooltip;
};

// What a card knows of its file.
struct CardFacts {
    QString path;
    int status = 0; // TranscriptionStatus
    bool canResume = false;
    bool transcribed = false;
    bool summarized = false;
    bool translated = false;
    QString failureReason; // why its last transcription failed
    bool missing = false;  // no longer at its path
};

// What a missing file's card says of it.
QString missingText();

// `preparingAudio`: the file whose playback copy is being made, if any.
QList<FileBadge> badgesFor(const CardFacts &file, const std::optional<QString> &preparingAudio);

} // namespace quenlith::library

Q_DECLARE_METATYPE(quenlith::library::CardFacts)
