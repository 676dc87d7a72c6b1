#pragma once

#include "core/SpeechModel.h"
#include "engine/EngineError.h"
#include "engine/ProcessFfmpegRunner.h"
#include "engine/SpeechEngine.h"
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "services/TranscriptionService.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"
#include "support/TestSupport.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

namespace quenlith::test {

// An engine whose answers the test decides.
class FakeEngine : public SpeechEngine {
public:
    using Answer = std::function<std::optional<QJsonObject>(const QString &audioPath)>;
    FakeEngine(Answer answer, SpeechModel model) : model(model), _answer(std::move(answer)) {}
    QCoro::Task<std::optional<QJsonObject>> getTextFromWavFile(QString audioPath, QString, SpeechModel) override
    {
        audioPaths << QFileInfo(audioPath).fileName();
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return _answer(audioPath);
    }
    const SpeechModel model;
    QStringList audioPaths;

private:
    Answer _answer;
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
            throw EngineError("load_failed", "Failed to load model: broken");
        lastEngine = std::make_shared<FakeEngine>(answer, model);
        std::shared_ptr<SpeechEngine> engine = lastEngine; // (returning the member itself would move it)
        co_return engine;
    }
    int creates = 0;
    std::function<void()> onCreate; // called as each creation starts
    bool fail = false;
    std::chrono::milliseconds delay{50};
    FakeEngine::Answer answer = [](const QString &) {
        return QJsonObject{{"text", " Hello there."},
                           {"segments", QJsonArray{QJsonObject{{"from_ts", 150}, {"to_ts", 300}, {"text", " Hello there."}}}}};
    };
    std::shared_ptr<FakeEngine> lastEngine;
};

inline QJsonObject result(const QString &text, const QJsonArray &segments = {})
{
    return QJsonObject{{"text", text}, {"segments", segments}};
}

// A transcription service in a temporary HOME with real folders and FFmpeg
// and a fake engine.
struct ServiceFixture {
    ServiceFixture()
    {
        Platform::reset();
        Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
        Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
        for (const QString &name : StoreNames::all())
            stores.open(name);
        TranscriptionService::Options options = TranscriptionService::defaultOptions();
        options.engineFactory = factory;
        options.modelBaseUrl = QUrl("http://127.0.0.1:9/"); // nothing listens: a download would fail at once
        service = std::make_unique<TranscriptionService>(stores, options);
    }
    ~ServiceFixture()
    {
        service.reset();
        Platform::reset();
    }

    QString modelFolder() const { return home.path() + "/.local/share/Quenlith/whisper_models"; }

    // A model file of the given size (sparse: no disk space is used).
    void placeModel(SpeechModel model, std::optional<qint64> size = std::nullopt)
    {
        QDir().mkpath(modelFolder());
        QFile file(modelFolder() + "/ggml-" + modelInfo(model).name + ".bin");
        file.open(QIODevice::WriteOnly);
        file.resize(size.value_or(modelInfo(model).minimumBytes));
    }

    std::shared_ptr<VideoFile> queue(const QString &path, std::optional<double> duration = std::nullopt)
    {
        auto entry = std::make_shared<VideoFile>();
        entry->file = path;
        entry->duration = duration;
        service->addToQueue({entry});
        return entry;
    }

    TemporaryHome home;
    StoreRegistry stores{home.documents()};
    std::shared_ptr<FakeEngineFactory> factory = std::make_shared<FakeEngineFactory>();
    std::unique_ptr<TranscriptionService> service;
};

// Runs a task to its end on the event loop and returns its failure text, if any.
template <typename T>
QString await(QCoro::Task<T> task, int timeoutMs = 60000)
{
    bool done = false;
    QString failure;
    [](QCoro::Task<T> inner, bool &finished, QString &error) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (const std::exception &e) {
            error = describe(e);
        }
        finished = true;
    }(std::move(task), done, failure);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return QStringLiteral("(still running after %1 ms)").arg(timeoutMs);
    return failure;
}

} // namespace quenlith::test
