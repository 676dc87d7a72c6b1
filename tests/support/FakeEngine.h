#pragma once

#include "core/SpeechModel.h"
#include "engine/EngineError.h"
#include "engine/SpeechEngine.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace quenlith::test {

// An engine failure in the codes and words the worker client (WorkerSpeechEngine)
// gives it: WorkerEnded carries `signal` when a signal ended the worker and is an
// exit with status 3 without one; Encoding is the JSON library's complaint.
inline EngineError engineFailure(EngineError::Kind kind, std::optional<int> signal = std::nullopt)
{
    switch (kind) {
    case EngineError::Kind::WorkerEnded: {
        const QString details =
            signal ? QStringLiteral("the worker was ended by signal %1, SIG%2").arg(*signal).arg(QString::fromLatin1(::sigabbrev_np(*signal)))
                   : QStringLiteral("the worker exited with status 3");
        EngineError error(kind, "connection_lost", "Lost connection to the speech engine worker: " + details, details);
        if (signal)
            error.withSignal(*signal);
        return error;
    }
    case EngineError::Kind::BadAnswer:
        return EngineError(kind, "protocol_error", "Unreadable answer from the speech engine: illegal value", "{\"text\": ]");
    case EngineError::Kind::Encoding:
        return EngineError(kind, "json.exception.type_error.316", "invalid UTF-8 byte at index 7");
    case EngineError::Kind::NoAnswer:
        return EngineError(kind, "no_answer", "The speech engine gave no answer in time");
    case EngineError::Kind::LoadFailed:
        return EngineError(kind, "load_failed", "Failed to load model: broken");
    case EngineError::Kind::Cancelled:
        return EngineError(kind, "cancelled", "The recognition was stopped");
    default:
        return EngineError(kind, "failed", "The speech engine failed");
    }
}

// An engine whose answers the test decides.
class FakeEngine : public SpeechEngine {
public:
    using Answer = std::function<std::optional<QJsonObject>(const QString &audioPath)>;
    FakeEngine(Answer answer, SpeechModel model, std::chrono::milliseconds recognitionTime = std::chrono::milliseconds(20))
        : model(model), _answer(std::move(answer)), _recognitionTime(recognitionTime)
    {
    }
    QCoro::Task<std::optional<QJsonObject>> getTextFromWavFile(QString audioPath, QString, SpeechModel,
                                                                Decoding decoding) override
    {
        audioPaths << QFileInfo(audioPath).fileName();
        timings << decoding.timing;
        decodings << decoding;
        for (auto waited = std::chrono::milliseconds(0); waited < _recognitionTime && !cancelled;
             waited += std::chrono::milliseconds(10))
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (cancelled)
            throw engineFailure(EngineError::Kind::Cancelled);
        std::optional<QJsonObject> answer = _answer(audioPath);
        // Cancelled while it answered: the worker is killed before its answer is read.
        if (cancelled)
            throw engineFailure(EngineError::Kind::Cancelled);
        co_return answer;
    }
    void cancel() override { cancelled = true; }
    bool cancelled = false;
    const SpeechModel model;
    QStringList audioPaths;
    QList<SegmentTiming> timings;
    QList<Decoding> decodings;

private:
    Answer _answer;
    std::chrono::milliseconds _recognitionTime;
};

class FakeEngineFactory : public SpeechEngineFactory {
public:
    QCoro::Task<std::shared_ptr<SpeechEngine>> create(SpeechModel model) override
    {
        ++creates;
        if (onCreate)
            onCreate();
        co_await QCoro::sleepFor(delay);
        if (fail)
            throw engineFailure(EngineError::Kind::LoadFailed);
        lastEngine = std::make_shared<FakeEngine>(answer, model, recognitionTime);
        engines << lastEngine;
        std::shared_ptr<SpeechEngine> engine = lastEngine; // (returning the member itself would move it)
        co_return engine;
    }
    int creates = 0;
    std::function<void()> onCreate; // called as each creation starts
    bool fail = false;
    std::chrono::milliseconds delay{50};
    std::chrono::milliseconds recognitionTime{20}; // how long each recognition takes
    FakeEngine::Answer answer = [](const QString &) {
        return QJsonObject{{"text", " Hello there."},
                           {"segments", QJsonArray{QJsonObject{{"from_ts", 150}, {"to_ts", 300}, {"text", " Hello there."}}}}};
    };
    std::shared_ptr<FakeEngine> lastEngine;
    QList<std::shared_ptr<FakeEngine>> engines; // every one made, in order
};

} // namespace quenlith::test
