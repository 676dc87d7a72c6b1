#include "LibrarySearch.h"

#include "TranscriptIndex.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LibrarySearchWords.h"
#include "platform/Platform.h"
#include "platform/StandardFolders.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace quenlith {

namespace {

// Transcripts handed to the index at a time: enough text to keep its thread
// busy, little enough that a search waits only briefly behind them.
constexpr qsizetype kBatchCharacters = 1'000'000;

// How a step on the index went: none when it went well, else what its
// failure means for the index (the failure is logged).
struct StepFailure {
    TranscriptIndexError::Kind kind;
};

std::optional<StepFailure> attempt(const std::function<void()> &step)
{
    try {
        step();
        return std::nullopt;
    } catch (const TranscriptIndexError &error) {
        logLine(QStringLiteral("⚠️ %1").arg(error.message()));
        return StepFailure{error.kind()};
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ %1").arg(describe(error)));
        return StepFailure{TranscriptIndexError::Kind::Failed};
    }
}

} // namespace

LibrarySearch::LibrarySearch(TranscriptRecords &transcripts, SpeakerRecords &speakers, QString indexFile,
                             QObject *parent)
    : QObject(parent), _transcripts(transcripts), _speakers(speakers), _indexFile(indexFile), _onThread(new QObject),
      _index(std::make_shared<std::unique_ptr<TranscriptIndex>>(std::make_unique<TranscriptIndex>(std::move(indexFile))))
{
    _thread.setObjectName(QStringLiteral("LibrarySearch"));
    _onThread->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _onThread, &QObject::deleteLater);
    _thread.start(QThread::LowPriority);
    connect(&_transcripts, &TranscriptRecords::transcriptStored, this, &LibrarySearch::changed);
    connect(&_speakers, &SpeakerRecords::namesChanged, this, &LibrarySearch::changed);
}

LibrarySearch::~LibrarySearch()
{
    // The index closes its database on the thread that opened it.
    QMetaObject::invokeMethod(_onThread, [index = _index] { index->reset(); }, Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
}

QString LibrarySearch::defaultIndexFile(const QString &recordsFolder)
{
    const QString cache = Platform::standardFolders().cacheFolder();
    if (cache.isEmpty())
        return QString(); // no place for it: names are searched
    return QDir(cache).filePath(QStringLiteral("search/transcripts-%1.sqlite").arg(getFileKey(recordsFolder).left(12)));
}

void LibrarySearch::post(std::function<void(TranscriptIndex &)> work)
{
    QMetaObject::invokeMethod(_onThread, [index = _index, work = std::move(work)] {
        if (*index)
            work(**index);
    });
}

namespace {

// A transcript's version with its names': the transcript's own when no name
// is given, so an index made before names were searched stays as it is.
std::uint32_t withNames(std::uint32_t text, std::optional<std::uint32_t> names)
{
    return names ? text ^ (*names * 0x9E3779B1u + 0x7F4A7C15u) : text;
}

} // namespace

QHash<QString, std::uint32_t> LibrarySearch::searchedVersions() const
{
    QHash<QString, std::uint32_t> versions = _transcripts.versions();
    const QHash<QString, std::uint32_t> names = _speakers.namesVersions();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (const auto text = versions.find(it.key()); text != versions.end())
            *text = withNames(*text, it.value());
    return versions;
}

std::optional<std::uint32_t> LibrarySearch::searchedVersionOf(const QString &fileKey) const
{
    const std::optional<std::uint32_t> text = _transcripts.versionOf(fileKey);
    if (!text)
        return std::nullopt;
    return withNames(*text, _speakers.namesVersionOf(fileKey));
}

std::optional<QString> LibrarySearch::searchedText(const QString &fileKey) const
{
    std::optional<QString> text = _transcripts.getByKey(fileKey);
    if (const QStringList names = _speakers.givenNames(fileKey); text && !names.isEmpty())
        *text += QLatin1Char('\n') + names.join(QLatin1Char('\n'));
    return text;
}

void LibrarySearch::start()
{
    if (!_transcripts.isOpen() || !_available)
        return;
    if (_indexFile.isEmpty()) {
        logLine(QStringLiteral("⚠️ No cache folder for the library's search index: searches look at file names only"));
        setUnavailable(Unavailable::NoCacheFolder);
        return;
    }
    _started = true;
    _opening = true;
    QPointer<LibrarySearch> self(this);
    post([self](TranscriptIndex &index) {
        std::optional<QHash<QString, std::uint32_t>> indexed;
        const std::optional<StepFailure> failure = attempt([&] {
            index.open();
            indexed = index.versions();
        });
        QMetaObject::invokeMethod(self, [self, indexed, failure] {
            if (!self)
                return;
            self->_opening = false;
            if (indexed)
                self->bringUpToDate(*indexed, false);
            else
                self->indexFailed(failure->kind);
        });
    });
}

void LibrarySearch::bringUpToDate(const QHash<QString, std::uint32_t> &indexed, bool rebuild)
{
    if (!_available)
        return;
    const QHash<QString, std::uint32_t> stored = searchedVersions();
    QStringList gone;
    for (auto it = indexed.cbegin(); it != indexed.cend(); ++it)
        if (!stored.contains(it.key()))
            gone << it.key();
    if (!gone.isEmpty())
        post([gone](TranscriptIndex &index) { attempt([&] { index.remove(gone); }); });
    int changedCount = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (const auto known = indexed.constFind(it.key()); known != indexed.cend() && *known == it.value())
            continue;
        enqueue(it.key());
        ++changedCount;
    }
    if (changedCount > 0) {
        _sinceAnnounced.start();
        const QString count = changedCount == 1 ? QStringLiteral("1 transcript")
                                                 : QStringLiteral("%1 transcripts").arg(changedCount);
        logLine(rebuild ? QStringLiteral("🔎 Making the library's search index again: %1").arg(count)
                        : QStringLiteral("🔎 Bringing the library's search index up to date: %1").arg(count));
    }
    pump();
}

void LibrarySearch::changed(const QString &path)
{
    if (!_started || !_available)
        return;
    enqueue(getFileKey(path));
    // Several stores in a row (a batch's last file, an edit) make one batch.
    if (!_pumpQueued) {
        _pumpQueued = true;
        QTimer::singleShot(0, this, [this] {
            _pumpQueued = false;
            pump();
        });
    }
}

void LibrarySearch::enqueue(const QString &fileKey)
{
    if (!_waitingSet.contains(fileKey)) {
        _waitingSet.insert(fileKey);
        _waiting << fileKey;
    }
}

void LibrarySearch::pump()
{
    if (_storing)
        return;
    if (_waiting.isEmpty()) {
        _resetOnce = false; // in good order again
        _sinceAnnounced.start();
        emit indexChanged();
        emit upToDate(std::exchange(_taken, 0));
        return;
    }
    if (_sinceAnnounced.elapsed() > 1000) {
        // A search made meanwhile finds what is in so far, not only what was
        // there when it was typed.
        _sinceAnnounced.start();
        emit indexChanged();
    }
    QList<TranscriptIndex::Entry> batch;
    qsizetype characters = 0;
    while (!_waiting.isEmpty() && characters < kBatchCharacters) {
        const QString key = _waiting.takeFirst();
        _waitingSet.remove(key);
        const std::optional<std::uint32_t> version = searchedVersionOf(key);
        const std::optional<QString> text = version ? searchedText(key) : std::nullopt;
        if (!text)
            continue; // gone meanwhile, or unreadable (logged by the records)
        characters += text->size();
        batch.append({key, *version, *text});
    }
    _taken += int(batch.size());
    _storing = true;
    QPointer<LibrarySearch> self(this);
    post([self, batch = std::move(batch)](TranscriptIndex &index) {
        bool rebuild = false;
        const std::optional<StepFailure> failure = attempt([&] {
            index.store(batch);
            rebuild = index.wantsRebuild();
            if (rebuild)
                index.reset();
        });
        QMetaObject::invokeMethod(self, [self, failure, rebuild] {
            if (!self)
                return;
            self->_storing = false;
            if (failure)
                self->indexFailed(failure->kind);
            else if (rebuild)
                self->bringUpToDate({}, true);
            else
                self->pump();
        });
    });
}

void LibrarySearch::indexFailed(TranscriptIndexError::Kind kind)
{
    if (_resetting || !_available)
        return; // work queued before the reset failed on the old file
    // Only a file SQLite itself finds damaged (or laid out otherwise) is made
    // again, and once; a file that cannot be written (a full disk, a folder
    // that refuses it) would only fail again.
    if (_resetOnce || kind == TranscriptIndexError::Kind::Failed) {
        giveUp();
        return;
    }
    _resetOnce = true;
    _resetting = true;
    QPointer<LibrarySearch> self(this);
    post([self](TranscriptIndex &index) {
        const std::optional<StepFailure> failure = attempt([&] { index.reset(); });
        QMetaObject::invokeMethod(self, [self, failure] {
            if (!self)
                return;
            self->_resetting = false;
            if (!failure)
                self->bringUpToDate({}, true);
            else
                self->indexFailed(failure->kind);
        });
    });
}

void LibrarySearch::giveUp()
{
    // Names are still searched, and no half-made index is left taking the space.
    _waiting.clear();
    _waitingSet.clear();
    post([](TranscriptIndex &index) { index.discard(); });
    logLine(QStringLiteral("⚠️ The library's search index cannot be kept: searches look at file names only"));
    setUnavailable(Unavailable::IndexCannotBeKept);
    emit indexChanged();
}

void LibrarySearch::setUnavailable(Unavailable why)
{
    if (!_available)
        return;
    _available = false;
    _unavailable = why;
    emit availabilityChanged(false);
}

void LibrarySearch::find(const QString &query)
{
    if (!_started)
        start(); // the transcripts may have been opened since (held by another program at first)
    _wantedQuery = query;
    if (!_querying)
        runQuery();
}

void LibrarySearch::runQuery()
{
    if (!_wantedQuery)
        return;
    const QString query = *std::exchange(_wantedQuery, std::nullopt);
    const QStringList words = LibrarySearchWords::of(query);
    if (!_started || !_available || !LibrarySearchWords::searchText(words)) {
        // Answered as the index answers: after the caller's turn.
        QMetaObject::invokeMethod(this, [this, query] { emit found(query, {}); }, Qt::QueuedConnection);
        return;
    }
    _querying = true;
    QPointer<LibrarySearch> self(this);
    post([self, query, words](TranscriptIndex &index) {
        QSet<QString> keys;
        const std::optional<StepFailure> failure = attempt([&] { keys = index.find(words); });
        QMetaObject::invokeMethod(self, [self, query, keys, failure] {
            if (!self)
                return;
            self->_querying = false;
            // A search that fails finds nothing; only damage is worth making the index again for.
            if (failure && failure->kind == TranscriptIndexError::Kind::Damaged)
                self->indexFailed(failure->kind);
            if (!self->_wantedQuery) // a later query is answered instead
                emit self->found(query, keys);
            self->runQuery();
        });
    });
}

} // namespace quenlith
