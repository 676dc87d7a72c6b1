#include "TextCommands.h"

#include "Console.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "services/LlamaService.h"
#include "services/TranscriptionService.h"
#include "store/RecordStore.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QFileInfo>
#include <QTextStream>

namespace quenlith::cli {

namespace {

std::unique_ptr<StoreRegistry> openStores(const QStringList &names)
{
    Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
    auto stores = std::make_unique<StoreRegistry>(Platform::standardFolders().documentsFolder());
    for (const QString &name : names)
        stores->open(name); // a store held by the app fails here, untouched
    return stores;
}

struct AiArguments {
    QString file;
    QString language;
};

std::optional<AiArguments> parseAi(QStringList arguments)
{
    AiArguments parsed;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--language") && !arguments.isEmpty())
            parsed.language = arguments.takeFirst();
        else if (parsed.file.isEmpty())
            parsed.file = QFileInfo(argument).absoluteFilePath();
        else
            return std::nullopt;
    }
    if (parsed.file.isEmpty())
        return std::nullopt;
    return parsed;
}

// Streams the growing answer: prints only what is new since the last call.
LlamaService::ChunkCallback printer()
{
    auto printed = std::make_shared<qsizetype>(0);
    return [printed](const QString &answer) {
        out() << answer.mid(*printed) << Qt::flush;
        *printed = answer.size();
    };
}

QCoro::Task<std::optional<QString>> prepareAi(LlamaService &llama, TranscriptionService &transcripts, QString file)
{
    const std::optional<QString> transcript = transcripts.getTranscriptionFromCache(file);
    if (!transcript || transcript->isEmpty()) {
        err() << "quenlith-cli: no transcript is stored for " << file << '\n';
        co_return std::nullopt;
    }
    const bool available = co_await llama.checkModelAvailability();
    if (!available) {
        err() << "quenlith-cli: "
              << (llama.isOllamaRunning() ? QStringLiteral("Llama model not available. Please install the model first.")
                                          : QStringLiteral("Ollama is not running. Please start Ollama first."))
              << '\n';
        co_return std::nullopt;
    }
    co_return transcript;
}

} // namespace

int runExport(const QStringList &arguments)
{
    if (arguments.size() != 2 || !QStringList{"srt", "txt"}.contains(arguments[0])) {
        err() << "usage: quenlith-cli export srt|txt FILE\n";
        return 64;
    }
    try {
        auto stores = openStores({StoreNames::kTranscriptions});
        TranscriptionService service(*stores);
        const QString file = QFileInfo(arguments[1]).absoluteFilePath();
        out() << (arguments[0] == QStringLiteral("srt") ? service.generateSRT(file, std::nullopt, QString())
                                                         : service.generateCleanTXT(file) + QLatin1Char('\n'));
        return 0;
    } catch (const std::exception &error) {
        err() << "quenlith-cli: " << describe(error) << '\n';
        return 1;
    }
}

QCoro::Task<int> runSummarize(QStringList arguments)
{
    const auto parsed = parseAi(arguments);
    if (!parsed) {
        err() << "usage: quenlith-cli summarize FILE [--language CODE]\n";
        co_return 64;
    }
    try {
        auto stores = openStores({StoreNames::kTranscriptions, StoreNames::kSummaries, StoreNames::kFileMetadata});
        TranscriptionService transcripts(*stores);
        LlamaService llama;
        const std::optional<QString> transcript = co_await prepareAi(llama, transcripts, parsed->file);
        if (!transcript)
            co_return 1;
        const QString code = parsed->language.isEmpty() ? QStringLiteral("en") : parsed->language;
        logLine(QStringLiteral("🚀 Summarizing in language: ") + languageNameOrEnglish(code));
        const std::optional<QString> summary = co_await llama.generateSummary(*transcript, languageNameOrEnglish(code), printer());
        out() << '\n';
        if (!summary || summary->isEmpty()) {
            err() << "quenlith-cli: " << llama.errorMessage().value_or(QStringLiteral("the model gave no summary")) << '\n';
            co_return 1;
        }
        const QString key = getFileKey(parsed->file);
        stores->find(StoreNames::kSummaries)->put(key + QStringLiteral("_summary"), *summary);
        stores->find(StoreNames::kFileMetadata)
            ->put(key + QStringLiteral("_summary_language"), isEngineSupportedCode(code) ? code : QStringLiteral("en"));
        co_return 0;
    } catch (const std::exception &error) {
        err() << "quenlith-cli: " << describe(error) << '\n';
        co_return 2;
    }
}

QCoro::Task<int> runTranslate(QStringList arguments)
{
    const auto parsed = parseAi(arguments);
    if (!parsed || parsed->language.isEmpty()) {
        err() << "usage: quenlith-cli translate FILE --language CODE\n";
        co_return 64;
    }
    try {
        auto stores = openStores({StoreNames::kTranscriptions, StoreNames::kTranslations});
        TranscriptionService transcripts(*stores);
        LlamaService llama;
        const std::optional<QString> transcript = co_await prepareAi(llama, transcripts, parsed->file);
        if (!transcript)
            co_return 1;
        const std::optional<QString> translation =
            co_await llama.translateTranscript(*transcript, languageNameOrEnglish(parsed->language), printer());
        out() << '\n';
        if (!translation || translation->isEmpty()) {
            err() << "quenlith-cli: " << llama.errorMessage().value_or(QStringLiteral("the model gave no translation")) << '\n';
            co_return 1;
        }
        stores->find(StoreNames::kTranslations)
            ->put(getFileKey(parsed->file) + QStringLiteral("_translation_") + parsed->language, *translation);
        co_return 0;
    } catch (const std::exception &error) {
        err() << "quenlith-cli: " << describe(error) << '\n';
        co_return 2;
    }
}

} // namespace quenlith::cli
