#pragma once

#include "core/SpeechModel.h"
#include "engine/EngineError.h"
#include "engine/ProcessFfmpegRunner.h"
#include "engine/SpeechEngine.h"
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "services/transcription/TranscriptionService.h"
#include "services/records/StoreNames.h"
#include "services/records/Records.h"
#include "store/StoreRegistry.h"
#include "support/FakeEngine.h"
#include "support/TestSupport.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QtTest>

namespace quenlith::test {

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
        service = std::make_unique<TranscriptionService>(records, options);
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
    Records records{stores};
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
