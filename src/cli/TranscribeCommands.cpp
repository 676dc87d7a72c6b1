#include "TranscribeCommands.h"

#include "Console.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "engine/ProcessFfmpegRunner.h"
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "services/TemporaryAudio.h"
#include "services/TranscriptionService.h"
#include "store/RecordStore.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>

namespace quenlith::cli {

namespace {

struct Session {
    std::unique_ptr<StoreRegistry> stores;
    std::unique_ptr<TranscriptionService> service;
};

// The platform services a headless run needs, and the stores it works on.
Session openSession()
{
    Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
    Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
    Session session;
    session.stores = std::make_unique<StoreRegistry>(Platform::standardFolders().documentsFolder());
    for (const QString &name : {StoreNames::kTranscriptions, StoreNames::kFileMetadata})
        session.stores->open(name); // a store held by the app fails here, untouched
    TemporaryAudio::removeLeftovers(*session.stores);
    session.service = std::make_unique<TranscriptionService>(*session.stores);
    session.service->onStatusMessage = [](const QString &text) { logLine(QStringLiteral("ℹ️ Status: %1").arg(text)); };
    return session;
}

// The media duration in seconds, measured once and remembered under K_duration.
QCoro::Task<std::optional<double>> durationOf(QString path, RecordStore &metadata)
{
    const QString key = getFileKey(path) + QStringLiteral("_duration");
    if (const auto stored = metadata.get(key)) {
        bool ok = false;
        const double value = stored->toDouble(&ok);
        co_return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
    }
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                                path};
    const FfmpegResult probe = co_await Platform::ffmpegRunner().ffprobe(arguments);
    if (!probe.succeeded()) {
        logLine(QStringLiteral("⚠️ Could not probe %1 (corrupted or access-restricted?)").arg(path));
        co_return std::nullopt;
    }
    const QJsonObject format = QJsonDocument::fromJson(probe.output.toUtf8()).object().value(QStringLiteral("format")).toObject();
    bool ok = false;
    const double value = format.value(QStringLiteral("duration")).toString().toDouble(&ok);
    if (!ok || value <= 0) {
        logLine(QStringLiteral("⚠️ No usable duration for %1").arg(path));
        co_return std::nullopt;
    }
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    metadata.put(key, text);
    co_return value;
}

QCoro::Task<QList<std::shared_ptr<VideoFile>>> entriesFor(QStringList files, RecordStore &metadata)
{
    QList<std::shared_ptr<VideoFile>> entries;
    for (const QString &file : files) {
        auto entry = std::make_shared<VideoFile>();
        entry->file = QFileInfo(file).absoluteFilePath();
        entry->duration = co_await durationOf(entry->file, metadata);
        entries << entry;
    }
    co_return entries;
}

QCoro::Task<bool> prepare(TranscriptionService &service)
{
    const bool modelPresent = co_await service.ensureModelExists();
    if (!modelPresent) {
        out() << "error: the speech model is not available\n";
        co_return false;
    }
    co_await service.initialize();
    if (!service.isInitialized()) {
        out() << "error: the speech engine could not be prepared\n";
        co_return false;
    }
    co_return true;
}

struct Options {
    QString modelName = QStringLiteral("base");
    QString language = QStringLiteral("en");
    QStringList files;
};

Options parseOptions(QStringList arguments)
{
    Options options;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QStringLiteral("--model") && !arguments.isEmpty())
            options.modelName = arguments.takeFirst();
        else if (argument == QStringLiteral("--language") && !arguments.isEmpty())
            options.language = arguments.takeFirst();
        else
            options.files << argument;
    }
    return options;
}

// Sets the language and the model; a model other than the default is prepared on the way.
QCoro::Task<> choose(TranscriptionService &service, QString language, SpeechModel model)
{
    service.changeLanguage(language);
    if (model != service.currentModel())
        co_await service.changeModel(model);
}

const char *statusWord(TranscriptionStatus status)
{
    switch (status) {
    case TranscriptionStatus::completed: return "completed";
    case TranscriptionStatus::failed: return "failed";
    case TranscriptionStatus::processing: return "processing";
    case TranscriptionStatus::pending: return "pending";
    }
    return "unknown";
}

} // namespace

QCoro::Task<int> runTranscribe(QStringList arguments)
{
    const Options options = parseOptions(arguments);
    const QString language = options.language;
    const QStringList files = options.files;
    const auto model = speechModelByName(options.modelName);
    if (files.isEmpty() || !model) {
        out() << "usage: quenlith-cli transcribe [--model tiny|base|small|medium|large] [--language CODE] FILE...\n";
        co_return 64;
    }
    try {
        Session session = openSession();
        TranscriptionService &service = *session.service;
        // Durations are probed while the engine loads its model.
        QCoro::Task<QList<std::shared_ptr<VideoFile>>> probing =
            entriesFor(files, *session.stores->find(StoreNames::kFileMetadata));
        co_await choose(service, language, *model);
        const bool prepared = co_await prepare(service);
        const QList<std::shared_ptr<VideoFile>> entries = co_await probing;
        if (!prepared)
            co_return 2;
        service.addToQueue(entries);
        int failed = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const std::shared_ptr<VideoFile> &entry = entries[i];
            out() << QStringLiteral("[%1/%2] %3 ...").arg(i + 1).arg(entries.size()).arg(entry->name()) << Qt::flush;
            try {
                co_await service.transcribeSingleFile(entry->file, language, *model);
            } catch (const std::exception &error) {
                logLine(QStringLiteral("❌ %1").arg(describe(error)));
            }
            out() << ' ' << statusWord(entry->status) << '\n' << Qt::flush;
            if (entry->status != TranscriptionStatus::completed)
                ++failed;
        }
        service.dispose();
        co_return failed == 0 ? 0 : 1;
    } catch (const std::exception &error) {
        out() << "error: " << describe(error) << '\n';
        co_return 2;
    }
}

QCoro::Task<int> runResume(QStringList arguments)
{
    const Options options = parseOptions(arguments);
    const auto model = speechModelByName(options.modelName);
    if (options.files.size() != 1 || !model) {
        out() << "usage: quenlith-cli resume [--model NAME] [--language CODE] FILE\n";
        co_return 64;
    }
    try {
        Session session = openSession();
        TranscriptionService &service = *session.service;
        auto entry = std::make_shared<VideoFile>();
        entry->file = QFileInfo(options.files.first()).absoluteFilePath();
        entry->duration = co_await durationOf(entry->file, *session.stores->find(StoreNames::kFileMetadata));
        // Queued before the preparation, so crash recovery can mark it.
        service.addToQueue({entry});
        co_await choose(service, options.language, *model);
        const bool prepared = co_await prepare(service);
        if (!prepared)
            co_return 2;
        const std::optional<int> last = co_await service.getLastSuccessfulChunk(entry->file);
        // Recovery marks the entry when it has just skipped the chunk that the
        // end of the earlier run interrupted: resuming retries that chunk.
        // Otherwise the run goes on after the last completed chunk.
        const int first = !last ? 0 : entry->canResume ? *last : *last + 1;
        out() << QStringLiteral("%1: resuming at chunk %2 ...").arg(entry->name()).arg(first + 1) << Qt::flush;
        try {
            co_await service.resumeChunkedTranscription(entry->file, first);
        } catch (const std::exception &error) {
            logLine(QStringLiteral("❌ %1").arg(describe(error)));
        }
        out() << ' ' << statusWord(entry->status) << '\n' << Qt::flush;
        service.dispose();
        co_return entry->status == TranscriptionStatus::completed ? 0 : 1;
    } catch (const std::exception &error) {
        out() << "error: " << describe(error) << '\n';
        co_return 2;
    }
}

} // namespace quenlith::cli
