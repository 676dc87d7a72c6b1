#pragma once

#include "TranscriptIndex.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <memory>
#include <optional>

namespace quenlith {

class SpeakerRecords;
class TranscriptRecords;

// Finds the transcripts that hold a library search's words, in their text
// or in the names given to their speakers. Keeps the
// transcripts' index (TranscriptIndex) on a thread of its own and up to date
// with the transcripts: at start the ones that changed since it was last
// brought up to date (all of them for a new, deleted or damaged index), then
// every transcript as it is stored. The transcripts are read here, on the
// owner's thread, a piece at a time; folding and indexing them, and every
// search, run on the index's thread, one after the other.
class LibrarySearch : public QObject {
    Q_OBJECT
public:
    LibrarySearch(TranscriptRecords &transcripts, SpeakerRecords &speakers, QString indexFile, QObject *parent = nullptr);
    ~LibrarySearch() override;

    // Where the index of the records in `recordsFolder` lives: the user's
    // cache folder, since it can always be made again.
    static QString defaultIndexFile(const QString &recordsFolder);

    // Opens the index and brings it up to date with the transcripts, once
    // they can be read (a search made before then tries again).
    void start();

    // Looks for `query` (see LibrarySearchWords) in every transcript; found() gives
    // the answer. Only the latest query of a burst of typing is answered.
    void find(const QString &query);

    // Whether every stored transcript is in the index.
    bool isUpToDate() const { return _started && !_opening && _waiting.isEmpty() && !_storing; }
    // Why the text of the transcripts cannot be searched; names still are.
    enum class Unavailable {
        NoCacheFolder,     // there is no cache folder to keep the index in
        IndexCannotBeKept, // the index cannot be written there (a full disk, a folder that refuses it)
    };
    // False when the text is not searched (see unavailable()): searches then
    // find nothing in the text.
    bool isAvailable() const { return _available; }
    std::optional<Unavailable> unavailable() const { return _unavailable; }

signals:
    // The file keys of the transcripts that hold every word of `query`.
    void found(const QString &query, const QSet<QString> &fileKeys);
    // The index took in changed transcripts: the same search may find more or less.
    void indexChanged();
    // The text of the transcripts can no longer be searched (see unavailable()).
    void availabilityChanged(bool available);
    // Every stored transcript is in the index, after a start or a change;
    // `taken`: how many transcripts were (re)indexed to get there.
    void upToDate(int taken);

private:
    void post(std::function<void(TranscriptIndex &)> work);
    // What the index holds of each transcript, by file key: a checksum that
    // changes whenever its text or its speakers' names do.
    QHash<QString, std::uint32_t> searchedVersions() const;
    std::optional<std::uint32_t> searchedVersionOf(const QString &fileKey) const;
    // The text the index is given for a transcript: its own, then its speakers' names.
    std::optional<QString> searchedText(const QString &fileKey) const;
    void bringUpToDate(const QHash<QString, std::uint32_t> &indexed, bool rebuild);
    void changed(const QString &path);
    void enqueue(const QString &fileKey);
    void pump();
    void runQuery();
    void indexFailed(TranscriptIndexError::Kind kind);
    void giveUp();
    void setUnavailable(Unavailable why);

    TranscriptRecords &_transcripts;
    SpeakerRecords &_speakers;
    QString _indexFile;
    QThread _thread;
    QObject *_onThread; // lives on _thread: the work posted to it runs there
    std::shared_ptr<std::unique_ptr<TranscriptIndex>> _index;
    bool _started = false;
    bool _opening = false; // the index is being opened and compared
    bool _available = true;
    std::optional<Unavailable> _unavailable;
    bool _storing = false;
    bool _pumpQueued = false;
    // An index found damaged is made again once; a failure of work queued
    // before that is not counted again, and a rebuild that ends well allows
    // the next one.
    bool _resetOnce = false;
    bool _resetting = false;
    QElapsedTimer _sinceAnnounced; // a long backlog announces what it took in so far
    int _taken = 0;
    QStringList _waiting; // file keys to take into the index
    QSet<QString> _waitingSet;
    std::optional<QString> _wantedQuery;
    bool _querying = false;
};

} // namespace quenlith
