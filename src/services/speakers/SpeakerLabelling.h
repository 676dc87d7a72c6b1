#pragma once

#include "core/Segment.h"
#include "core/SpeakerChoice.h"
#include "core/SpeakerTurns.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace quenlith {

class Records;
class SpeakerWorker;

// Labels who spoke in a stored transcript: each of its typed segments gets
// a speaker (a segment two speakers share is cut where the other takes
// over), and the transcript is stored again with them. One per channel:
// the louder channel of a stereo recording speaks. Automatic: sherpa-onnx's
// diarization in its own worker (quenlith-diarizer), 20 minutes of the
// recording at a time, each part's voices matched to those heard before so
// one person keeps one label; after each part its turns and the voices are
// kept (SpeakerRecords::Progress), so a labelling that was stopped or
// crashed goes on after the last part it finished. A failure leaves the
// transcript stored as it was, without labels.
class SpeakerLabelling : public QObject {
    Q_OBJECT
public:
    struct Parts {
        Records &records;
        // The private temporary folder, for each part's audio.
        std::function<QString()> temporaryFolder;
        std::function<bool()> stopRequested;
        // Told a labelled transcript's text just before it is stored.
        std::function<void(const QString &path, const QString &text)> labelled;
        // A recording is labelled in parts of this length (the last part takes
        // in a tail shorter than kShortestTail).
        double partSeconds = 1200.0;
    };
    // How a labelling ended, and the words for the person when it did not.
    struct Outcome {
        enum class Kind { Labelled, Mono, NoModels, Failed, Stopped };
        Kind kind = Kind::Labelled;
        int speakers = 0;
        QString reason;
    };

    static constexpr double kShortestTail = 30.0;

    explicit SpeakerLabelling(Parts parts, QObject *parent = nullptr);
    ~SpeakerLabelling() override;

    // Labels the stored transcript of the media file at `path`, `duration`
    // seconds long.
    QCoro::Task<Outcome> label(QString path, double duration, SpeakerChoice choice);
    // Ends the speaker worker at once (a stop); the label run ends as Stopped.
    void interrupt();
    // How many parts the last automatic labelling sent to the worker.
    int partsHeard() const { return _partsHeard; }

private:
    QCoro::Task<std::optional<QList<SpeakerTurn>>> automaticTurns(QString path, double duration, int count,
                                                                  Outcome &outcome);
    QCoro::Task<QString> extractPart(QString path, double start, double end);
    void store(const QString &path, const Segments &labelled);

    Parts _parts;
    SpeakerWorker *_worker = nullptr; // while one runs
    int _partsHeard = 0;
};

} // namespace quenlith
