#pragma once

#include "FakeEngine.h"
#include "FakePlatform.h"
#include "TestSupport.h"
#include "core/SpeechModel.h"
#include "engine/ProcessFfmpegRunner.h"
#include "services/ai/LlamaService.h"
#include "services/transcription/TranscriptionService.h"
#include "services/records/StoreNames.h"
#include "services/records/Records.h"
#include "store/StoreRegistry.h"
#include "services/search/LibrarySearch.h"
#include "ui/page/HomeServices.h"

#include <QDir>
#include <QFile>

namespace quenlith::test {

// The main page's services with a fake engine, and an Ollama client pointed
// at `ollama` (by default a loopback port nothing listens on).
inline HomeServicesFactory fakeHomeServices(std::shared_ptr<FakeEngineFactory> engines,
                                            QUrl ollama = QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                            std::function<void(TranscriptionService::Options &)> adjust = {},
                                            std::function<void(LlamaService::Options &)> adjustLlama = {})
{
    return [engines, ollama, adjust, adjustLlama](Records &records) {
        TranscriptionService::Options options = TranscriptionService::defaultOptions();
        options.engineFactory = engines;
        options.modelBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/")); // a download fails at once
        if (adjust)
            adjust(options);
        LlamaService::Options llama = LlamaService::defaultOptions();
        llama.serverUrl = ollama;
        if (adjustLlama)
            adjustLlama(llama);
        auto services = std::make_unique<HomeServices>();
        services->transcription = std::make_unique<TranscriptionService>(records, options);
        services->llama = std::make_unique<LlamaService>(llama);
        // The search index beside the records, so each test has its own.
        services->search = std::make_unique<LibrarySearch>(
            records.transcripts(), records.speakers(), records.folder() + QStringLiteral("/.search/transcripts.sqlite"));
        return services;
    };
}

// A model file of the minimum size for `model` in the HOME's model folder
// (sparse: no disk space is used), so preparation finds it.
inline void placeModel(const QString &home, SpeechModel model = kDefaultSpeechModel)
{
    const QString folder = home + QStringLiteral("/.local/share/Quenlith/whisper_models");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/ggml-") + modelInfo(model).name + QStringLiteral(".bin"));
    file.open(QIODevice::WriteOnly);
    file.resize(modelInfo(model).minimumBytes);
}

} // namespace quenlith::test
