#pragma once

#include "core/SpeechModel.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace quenlith {

// How the engine times its segments: one per 30-second window of audio, or
// timed by the speech itself and cut at about 80 characters between words.
enum class SegmentTiming { perWindow, precise };

// How the engine decodes a recognition.
struct Decoding {
    SegmentTiming timing = SegmentTiming::perWindow;
    // Greedy search instead of beam search over 5 candidates: faster, a little
    // less accurate; the fallback to higher temperatures is kept either way.
    bool greedy = false;
    // Names and terms the recording is likely to hold, given to the model
    // before every 30-second window (none: nothing is given).
    QString wordsToExpect;
};

// The threads a recognition asks for: the machine's physical cores (beyond
// them whisper.cpp gets slower, not faster), at least one.
int recognitionThreads();

// The handle of the speech engine. One request at a time.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Recognises a WAV file. Returns the engine's result ({"text", "segments"})
    // or none ("no result") when the engine could not recognise it; throws an
    // EngineError when the engine itself was lost.
    virtual QCoro::Task<std::optional<QJsonObject>> getTextFromWavFile(QString audioPath, QString language,
                                                                        SpeechModel model, Decoding decoding) = 0;
    // Ends the recognition under way at once: its call throws an EngineError
    // of kind Cancelled, and the handle is not used again.
    virtual void cancel() = 0;
};

// Creates engine handles. Creating one loads the model and waits until the
// engine is ready; failures throw.
class SpeechEngineFactory {
public:
    virtual ~SpeechEngineFactory() = default;
    virtual QCoro::Task<std::shared_ptr<SpeechEngine>> create(SpeechModel model) = 0;
};

// `$XDG_DATA_HOME/Quenlith/engine` (by default `<home>/.local/share/...`):
// the folder the engine loads models from. Throws when it needs the home
// folder and neither HOME nor USERPROFILE is set.
QString engineModelFolder();
// `<engine model folder>/ggml-<engine name>.bin`.
QString engineModelPath(SpeechModel model);
QString userHomeFolder();

} // namespace quenlith
