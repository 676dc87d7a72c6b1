#pragma once

#include "core/SpeechModel.h"
#include "engine/EngineError.h"
#include "engine/SpeechEngine.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>

namespace quenlith::test {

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
            throw EngineError(EngineError::Kind::Cancelled, "cancelled", "The recognition was stopped");
        co_return _answer(audioPath);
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
            throw EngineError(EngineError::Kind::LoadFailed, "load_failed", "Failed to load model: broken");
        lastEngine = std::make_shared<FakeEngine>(answer, model, recognitionTime);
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
};

} // namespace quenlith::test
