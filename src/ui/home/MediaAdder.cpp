/*
 * Adds media to the transcription queue from a chosen file, a chosen folder or dropped paths. Each
 * replaces the current project: it releases the player, clears the queue, ticks and shown file,
 * then queues new entries whose durations come from MediaDurations and the file-metadata store. A
 * folder scan walks a stack of listings depth first, hands found entries to the queue in batches
 * and yields to the event loop about every 16 ms. Each coroutine holds a QPointer to the adder and
 * stops after an await if the adder was destroyed.
 */
#include "MediaAdder.h"

#include "HomePageState.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/Platform.h"
#include "services/MediaDurations.h"
#include "services/TranscriptionService.h"
#include "store/StoreAccessors.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace quenlith::home {

// The accepted extensions, lower case and without a dot. The list is also the filter given to the
// file chooser and the list named in the drop message.
const QStringList &MediaAdder::extensions()
{
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"),
                                  QStringLiteral("avi"), QStringLiteral("mp3"), QStringLiteral("wav"),
                                  QStringLiteral("m4a")};
    return list;
}

bool MediaAdder::isAcceptedMedia(const QString &path)
{
    // Only the text after the last '/' is examined, and only after its last dot,
    // case-insensitively: "Talk.MP4" is accepted, while "notes" and "clip.mp4.txt" are not.
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions().contains(name.mid(dot + 1).toLower());
}

MediaAdder::MediaAdder(HomePageState &state, QObject *parent) : QObject(parent), _state(state) {}

bool MediaAdder::isBusy() const
{
    return _state.isWorking();
}

QCoro::Task<RecordStore *> MediaAdder::metadataStore()
{
    // Tries the awaited store first and logs a throw. A throw or a null result falls back to
    // opening the store directly, and a failure there reaches the caller.
    RecordStore *store = nullptr;
    try {
        store = co_await _getStore(_state.stores(), StoreNames::kFileMetadata);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not open the file_metadata box: %1").arg(describe(error)));
    }
    if (!store)
        store = &_state.stores().open(StoreNames::kFileMetadata); // its failure goes to the caller
    co_return store;
}

QCoro::Task<> MediaAdder::_selectFile()
{
    // Refused while a scan, transcription, engine run or export is under way.
    if (isBusy())
        co_return;
    QPointer<MediaAdder> self(this);
    try {
        const std::optional<QString> chosen = co_await Platform::fileChooser().chooseFile(extensions());
        // A cancelled chooser, with no value or an empty one, ends quietly, as does an adder
        // destroyed during the dialog.
        if (!self || !chosen || chosen->isEmpty())
            co_return;
        if (!QFileInfo::exists(*chosen)) {
            _state._showMessage(QStringLiteral("Error: Selected file does not exist"));
            co_return;
        }
        const QStringList files{*chosen}; // (a braced list inside co_await miscompiles)
        co_await openFiles(files);
    } catch (const std::exception &error) {
        // An error that arrives after the adder is gone is not reported.
        if (!self)
            co_return;
        logLine(QStringLiteral("Error selecting file: %1").arg(describe(error)));
        _state._showMessage(QStringLiteral("Error selecting file: %1").arg(describe(error)));
    }
}

QCoro::Task<> MediaAdder::openFiles(QStringList files)
{
    // Does not check busy itself; its callers do. The old project is cleared before the store is
    // awaited, so it disappears at once. Files are measured one at a time but queued together in
    // one `addToQueue` call.
    QPointer<MediaAdder> self(this);
    _state.releasePlayer();
    _state.transcriptionService().clearQueue();
    _state.setRootFolder(std::nullopt);
    _state.setSelection({});
    _state.setSelectedFile(std::nullopt);
    RecordStore *metadata = co_await metadataStore();
    QList<std::shared_ptr<VideoFile>> entries;
    for (const QString &file : files) {
        auto entry = std::make_shared<VideoFile>();
        entry->file = file;
        entry->duration = co_await MediaDurations::durationFor(file, *metadata);
        if (!self)
            co_return;
        entries << entry;
    }
    _state.transcriptionService().addToQueue(entries);
    // The message names the file when there is one, and otherwise gives the count.
    _state._showMessage(entries.size() == 1
                            ? QStringLiteral("Added %1 to the list").arg(entries.first()->name())
                            : QStringLiteral("Added %1 files to the list").arg(entries.size()));
}

QCoro::Task<> MediaAdder::_selectFolder()
{
    if (isBusy())
        co_return;
    // A chooser error is reported and ends the request; only a chosen, non-empty folder goes on to
    // be opened.
    QPointer<MediaAdder> self(this);
    std::optional<QString> chosen;
    try {
        chosen = co_await Platform::fileChooser().chooseFolder();
    } catch (const std::exception &error) {
        if (self)
            _state._showMessage(QStringLiteral("Error selecting folder: %1").arg(describe(error)));
        co_return;
    }
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    co_await openFolder(*chosen);
}

QCoro::Task<> MediaAdder::openFolder(QString folder)
{
    QPointer<MediaAdder> self(this);
    try {
        // Both stores are opened before anything in the current project changes, so a failure here
        // leaves the old project in place.
        co_await _getStore(_state.stores(), StoreNames::kTranscriptions);
        co_await _getStore(_state.stores(), StoreNames::kFileMetadata);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logLine(QStringLiteral("❌ Database initialization failed: %1").arg(describe(error)));
        _state._showMessage(QStringLiteral("Error: Database initialization failed. Please restart the app."));
        co_return;
    }
    if (!self)
        co_return;
    try {
        _state.releasePlayer();
        _state.setSelection({});
        _state.setSelectedFile(std::nullopt);
        // The list fills while the scan goes: the old project goes first.
        _state.transcriptionService().clearQueue();
        _state.setRootFolder(folder);
        _state.setScanning(true);
        TranscriptionService &service = _state.transcriptionService();
        const QList<std::shared_ptr<VideoFile>> found = co_await _scanForVideos(
            folder, [&service](const QList<std::shared_ptr<VideoFile>> &batch) { service.addToQueue(batch); });
        if (!self)
            co_return;
        _state.setScanning(false);
        _state._showMessage(found.isEmpty() ? QStringLiteral("No video files found in the selected directory.")
                                            : QStringLiteral("Found %1 video file(s).").arg(found.size()));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // A failed scan still clears the scanning flag, so the page is no longer held as working.
        _state.setScanning(false);
        _state._showMessage(QStringLiteral("Error selecting folder: %1").arg(describe(error)));
    }
}

QCoro::Task<> MediaAdder::addDropped(QStringList paths)
{
    // A single folder opens as a project. Otherwise only existing files with accepted extensions
    // are kept, so folders dropped together with files are ignored.
    if (isBusy() || paths.isEmpty())
        co_return;
    if (paths.size() == 1 && QFileInfo(paths.first()).isDir()) {
        co_await openFolder(paths.first());
        co_return;
    }
    QStringList media;
    for (const QString &path : paths)
        if (QFileInfo(path).isFile() && isAcceptedMedia(path))
            media << path;
    if (media.isEmpty()) {
        // Nothing usable was dropped, so the message lists the accepted extensions, for example
        // "mp4, mov, mkv, ...".
        _state._showMessage(QStringLiteral("Drop one folder, or audio and video files (%1)")
                                .arg(extensions().join(QStringLiteral(", "))));
        co_return;
    }
    try {
        co_await openFiles(media);
    } catch (const std::exception &error) {
        _state._showMessage(QStringLiteral("Error selecting file: %1").arg(describe(error)));
    }
}

// Returns every media file found under the folder and also passes them, in batches, to `found`.
// The order is depth first, in each folder's listing order.
QCoro::Task<QList<std::shared_ptr<VideoFile>>> MediaAdder::_scanForVideos(
    QString folder, std::function<void(const QList<std::shared_ptr<VideoFile>> &)> found)
{
    QPointer<MediaAdder> self(this);
    QList<std::shared_ptr<VideoFile>> result;
    QList<std::shared_ptr<VideoFile>> pending;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    // Sends the pending entries if there are any and a callback exists, and restarts the flush
    // timer either way.
    auto flush = [&] {
        if (!pending.isEmpty() && found)
            found(pending);
        pending.clear();
        sinceFlush.restart();
    };

    RecordStore *metadata = co_await metadataStore();
    // Depth first, in listing order. A folder is entered once, by its
    // canonical path, so a link that points back up the tree ends there.
    QSet<QString> visited;
    QList<QStringList> stack; // the entries still to take, per open folder
    // Pushes a folder's entries as a new stack level. It returns true also for a folder already
    // visited or one whose canonical path cannot be resolved, both of which are skipped. It
    // returns false only when an unvisited folder cannot be listed.
    auto list = [&](const QString &dir) -> bool {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            return true;
        visited.insert(canonical);
        QDir listing(dir);
        if (!listing.exists() || !listing.isReadable()) {
            logLine(QStringLiteral("Error scanning directory: cannot list %1").arg(dir));
            return false;
        }
        QStringList entries;
        // Hidden and system entries are included; "." and ".." are not, and NoSort keeps the
        // directory's own order.
        for (const QFileInfo &info :
             listing.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort))
            entries << info.filePath();
        stack.append(entries);
        return true;
    };
    // An unlistable root gives an empty result, and nothing is flushed.
    if (!list(folder))
        co_return result;
    QElapsedTimer sinceYield;
    sinceYield.start();
    while (!stack.isEmpty()) {
        // An exhausted level is popped, returning to its parent's remaining entries.
        if (stack.last().isEmpty()) {
            stack.removeLast();
            continue;
        }
        // takeFirst keeps listing order within a level.
        const QString path = stack.last().takeFirst();
        const QFileInfo info(path); // follows symbolic links
        if (info.isDir()) {
            // A subfolder that cannot be listed ends the whole scan, and what was found so far is
            // still flushed below.
            if (!list(path))
                break;
            continue;
        }
        // Skips anything that is neither a regular file nor one of the accepted media types, for
        // example a dangling link.
        if (!info.isFile() || !isAcceptedMedia(path))
            continue;
        auto entry = std::make_shared<VideoFile>();
        entry->file = path;
        entry->duration = co_await MediaDurations::durationFor(path, *metadata);
        if (!self)
            co_return result;
        result << entry;
        pending << entry;
        // Batches keep a large listing cheap; the time limit keeps it visible.
        if (pending.size() >= 200 || sinceFlush.elapsed() >= 100)
            flush();
        if (sinceYield.elapsed() >= 16) {
            // About a frame's worth of work: let the window paint and respond.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            sinceYield.restart();
            // An adder destroyed while yielding returns without a final flush.
            if (!self)
                co_return result;
        }
    }
    // The last flush sends the remainder, even when it is under the batch size.
    flush();
    co_return result;
}

} // namespace quenlith::home
