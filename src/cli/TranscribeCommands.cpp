#include "TranscribeCommands.h"

#include "Arguments.h"
#include "CliErrors.h"
#include "Console.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/LanguageCatalogue.h"
#include "engine/ProcessFfmpegRunner.h"
#include "platform/Platform.h"
#include "platform/QtStandardFolders.h"
#include "platform/SystemClock.h"
#include "services/transcription/BatchTimeEstimate.h"
#include "services/transcription/BatchTranscription.h"
#include "services/audio/MediaDurations.h"
#include "services/audio/TemporaryAudio.h"
#include "services/transcription/TranscriptionService.h"
#include "services/records/Records.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace quenlith::cli {

namespace {

struct Session {
    std::unique_ptr<Records> records;
    std::unique_ptr<TranscriptionService> service;
};

// The platform services a headless run needs, and the stores it works on.
Session openSession()
{
    Platform::registerFfmpegRunner(std::make_shared<ProcessFfmpegRunner>());
    Platform::registerStandardFolders(std::make_shared<QtStandardFolders>());
    Platform::registerClock(std::make_shared<SystemClock>());
    Session session;
    session.records = std::make_unique<Records>(Platform::standardFolders().documentsFolder());
    // A damaged store is repaired; one held by the app fails, untouched.
    session.records->open({RecordKind::Transcripts, RecordKind::FileFacts});
    TemporaryAudio::removeLeftovers(*session.records);
    session.service = std::make_unique<TranscriptionService>(*session.records);
    session.service->onStatusMessage = [](const QString &text) { logLine(QStringLiteral("ℹ️ Status: %1").arg(text)); };
    return session;
}


QCoro::Task<QList<std::shared_ptr<VideoFile>>> entriesFor(QStringList files, FileFacts &facts)
{
    QList<std::shared_ptr<VideoFile>> entries;
    for (const QString &file : files) {
        auto entry = std::make_shared<VideoFile>();
        entry->file = QFileInfo(file).absoluteFilePath();
        entry->duration = co_await MediaDurations::durationFor(entry->file, facts);
        entries << entry;
    }
    co_return entries;
}

// The model is downloaded when missing and the engine prepared with it.
QCoro::Task<> prepare(TranscriptionService &service)
{
    const bool modelPresent = co_await service.engineHost().ensureModelExists();
    if (!modelPresent)
        throw CommandError(exitcode::kUnavailable, QStringLiteral("the speech model is not available"));
    co_await service.engineHost().initialize();
    if (!service.engineHost().isInitialized())
        throw CommandError(exitcode::kUnavailable, QStringLiteral("the speech engine could not be prepared"));
}

struct Options {
    SpeechModel model = kDefaultSpeechModel;
    QString language;
    bool precise = false;
    bool keepSilence = false;
    bool fast = false;
    SpeakerChoice speakers;
    QString wordsToExpect;
    QStringList files; // absolute paths of existing files
};

// The names and terms of a --words file: one or more a line, the lines
// joined by commas. An empty file, or one that is not text, is refused.
QString wordsToExpectIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("cannot read the words to expect in %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(1 << 20);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    const bool binary = decoder.hasError() || bytes.contains('\0') ||
                        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control && !c.isSpace(); });
    if (binary)
        throw UsageError(QStringLiteral("the words to expect in %1 are not text").arg(path));
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (lines.isEmpty())
        throw UsageError(QStringLiteral("no words to expect in %1").arg(path));
    return lines.join(QStringLiteral(", "));
}

// Checks the whole command line, and that every FILE exists, before anything
// is opened, prepared or downloaded.
Options parseOptions(const QStringList &arguments)
{
    const Arguments parsed = parseArguments(arguments,
                                            {QStringLiteral("--model"), QStringLiteral("--language"),
                                             QStringLiteral("--speakers"), QStringLiteral("--words")},
                                            {QStringLiteral("--precise"), QStringLiteral("--keep-silence"),
                                             QStringLiteral("--fast")});
    Options options;
    options.precise = parsed.flags.contains(QStringLiteral("--precise"));
    options.keepSilence = parsed.flags.contains(QStringLiteral("--keep-silence"));
    options.fast = parsed.flags.contains(QStringLiteral("--fast"));
    const QString modelName = parsed.options.value(QStringLiteral("--model"), modelInfo(kDefaultSpeechModel).name);
    const std::optional<SpeechModel> model = speechModelByName(modelName);
    if (!model)
        throw UsageError(QStringLiteral("unknown model: %1").arg(modelName));
    options.model = *model;
    options.language = parsed.options.value(QStringLiteral("--language"), QStringLiteral("en"));
    if (!isEngineSupportedCode(options.language))
        throw UsageError(unsupportedLanguageMessage(options.language));
    const QString speakers = parsed.options.value(QStringLiteral("--speakers"), QStringLiteral("off"));
    const std::optional<SpeakerChoice> speakerChoice = SpeakerChoice::fromText(speakers);
    if (!speakerChoice)
        throw UsageError(QStringLiteral("unknown --speakers choice: %1 (off, channels, auto, or 2 to %2 speakers)")
                             .arg(speakers)
                             .arg(SpeakerChoice::kMostSpeakers));
    options.speakers = *speakerChoice;
    if (parsed.options.contains(QStringLiteral("--words")))
        options.wordsToExpect = wordsToExpectIn(parsed.options.value(QStringLiteral("--words")));
    if (parsed.positionals.isEmpty())
        throw UsageError(QStringLiteral("no FILE given"));
    QStringList missing;
    for (const QString &file : parsed.positionals) {
        const QFileInfo info(file);
        if (!info.exists())
            missing << QStringLiteral("no such file: %1").arg(file);
        else if (!info.isFile())
            missing << QStringLiteral("not a file: %1").arg(file);
        else
            options.files << info.absoluteFilePath();
    }
    if (!missing.isEmpty())
        throw CommandError(exitcode::kNoInput, missing.join(QLatin1Char('\n')));
    return options;
}

// Sets the language, the timing and the model; a model other than the
// default is prepared on the way.
QCoro::Task<> choose(TranscriptionService &service, Options options)
{
    service.engineHost().changeLanguage(options.language);
    service.engineHost().setPreciseTimestamps(options.precise);
    service.engineHost().setSkipSilence(!options.keepSilence);
    service.engineHost().setFastDecoding(options.fast);
    service.engineHost().setWordsToExpect(options.wordsToExpect);
    service.setSpeakerChoice(options.speakers);
    if (options.model != service.engineHost().currentModel())
        co_await service.engineHost().changeModel(options.model);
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
    Session session = openSession();
    TranscriptionService &service = *session.service;
    // Durations are probed while the engine loads its model.
    QCoro::Task<QList<std::shared_ptr<VideoFile>>> probing =
        entriesFor(options.files, session.records->fileFacts());
    std::exception_ptr unprepared;
    try {
        co_await choose(service, options);
        co_await prepare(service);
    } catch (...) {
        unprepared = std::current_exception();
    }
    // The probes use the session's records: they end before it does.
    const QList<std::shared_ptr<VideoFile>> entries = co_await probing;
    if (unprepared)
        std::rethrow_exception(unprepared);
    service.addToQueue(entries);
    BatchTimeEstimate estimate;
    estimate.start(entries);
    estimate.follow(service.mediaQueue());
    // On a terminal the line shows the progress and the time left as the file
    // goes; elsewhere each finished file's line ends with the time left.
    const bool live = ::isatty(STDOUT_FILENO) != 0;
    QTimer ticker;
    QString head;
    std::shared_ptr<VideoFile> running;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (running)
            out() << "\r\033[K" << head << ' ' << qRound(running->progress * 100.0) << "%, ETA: " << estimate.text()
                  << Qt::flush;
    });
    // Speakers asked for and not labelled: said on the file's line, its transcript kept.
    QHash<QString, QString> speakerNotes;
    QObject::connect(&service, &TranscriptionService::speakersMissing,
                     [&speakerNotes](const QString &path, const QString &reason) { speakerNotes.insert(path, reason); });
    BatchTranscription::Hooks hooks;
    hooks.started = [&](const std::shared_ptr<VideoFile> &entry, int index) {
        running = entry;
        head = QStringLiteral("[%1/%2] %3 ...").arg(index + 1).arg(entries.size()).arg(entry->name());
        out() << head << Qt::flush;
        if (live)
            ticker.start(std::chrono::seconds(1));
    };
    hooks.ended = [&](const std::shared_ptr<VideoFile> &entry, int index) {
        ticker.stop();
        running.reset();
        if (live)
            out() << "\r\033[K" << head;
        out() << ' ' << statusWord(entry->status);
        if (entry->status == TranscriptionStatus::failed && !entry->failureReason.isEmpty())
            out() << " (" << entry->failureReason << ')';
        if (const QString note = speakerNotes.value(entry->file); !note.isEmpty())
            out() << " (" << note << ')';
        if (index + 1 < entries.size())
            out() << ", ETA: " << estimate.text();
        out() << '\n' << Qt::flush;
    };
    BatchTranscription batch(service, options.language, hooks);
    const BatchTranscription::Outcome outcome = co_await batch.run(entries);
    const int failed = outcome.failed();
    // A compact copy of the model being made is finished, not left half-written.
    co_await service.engineHost().compactCopiesMade();
    service.dispose();
    co_return failed == 0 ? exitcode::kSuccess : exitcode::kWorkFailed;
}

QCoro::Task<int> runResume(QStringList arguments)
{
    const Options options = parseOptions(arguments);
    if (options.files.size() != 1)
        throw UsageError(QStringLiteral("resume takes one FILE, got %1").arg(options.files.size()));
    Session session = openSession();
    TranscriptionService &service = *session.service;
    auto entry = std::make_shared<VideoFile>();
    entry->file = QFileInfo(options.files.first()).absoluteFilePath();
    entry->duration = co_await MediaDurations::durationFor(entry->file, session.records->fileFacts());
    // Queued before the preparation, so crash recovery can mark it.
    service.addToQueue({entry});
    co_await choose(service, options);
    co_await prepare(service);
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
    co_return entry->status == TranscriptionStatus::completed ? exitcode::kSuccess : exitcode::kWorkFailed;
}

} // namespace quenlith::cli
