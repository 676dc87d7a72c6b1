#pragma once

#include "RecordBox.h"
#include "core/SpeakerNames.h"
#include "core/SpeakerTurns.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace quenlith {

class StoreRegistry;

// What a transcript keeps of its speakers, by media path, in the
// transcriptions store beside it: the names given to its speakers
// ("Speaker 1" until renamed), and the progress of labelling a long
// recording part by part, so an interrupted labelling goes on after the
// last part it finished. Announces every change of names, so that what is
// derived from them (the library's search) follows.
class SpeakerRecords : public QObject {
    Q_OBJECT
public:
    explicit SpeakerRecords(StoreRegistry &stores, QObject *parent = nullptr);

    bool isOpen() const { return _box.isOpen(); }

    // The names given by the person, by speaker number; those not renamed are absent.
    QHash<int, QString> names(const QString &path) const;
    void setNames(const QString &path, const QHash<int, QString> &names);
    // The names shown for the transcript's speakers: those given, else "Speaker <n + 1>".
    SpeakerNames speakerNames(const QString &path) const;
    QString nameOf(const QString &path, int speaker) const;
    // The names given in the transcript of `fileKey` (see FileKey.h), in speaker order.
    QStringList givenNames(const QString &fileKey) const;
    // The transcripts with names given, by file key, with a checksum that
    // changes whenever their names do. Empty when closed.
    QHash<QString, std::uint32_t> namesVersions() const;
    std::optional<std::uint32_t> namesVersionOf(const QString &fileKey) const;

    // Labelling a recording part by part: the parts done, their turns (in
    // recording time, speakers numbered for the whole recording) and the
    // voices heard so far.
    struct Progress {
        int partsDone = 0;
        QList<SpeakerTurn> turns;
        VoiceBook voices;
    };
    std::optional<Progress> progress(const QString &path) const;
    void setProgress(const QString &path, const Progress &progress);
    void forgetProgress(const QString &path);

signals:
    // The names given in the transcript of the media at `path` changed.
    void namesChanged(const QString &path);

private:
    static QHash<int, QString> namesIn(const std::optional<QString> &record);

    RecordBox _box;
};

} // namespace quenlith
