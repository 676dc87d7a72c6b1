#pragma once

#include "SpeakerModels.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quenlith {

// Which files a SpeakerModelDownload fetches, into which folder, and how
// long it waits for data before it gives up.
struct SpeakerModelSource {
    QList<SpeakerModels::File> files = SpeakerModels::files();
    std::function<QString()> folder = [] { return SpeakerModels::folder(); };
    std::chrono::milliseconds stallLimit = std::chrono::seconds(60);
};

// Fetches the speaker models that are not on this computer yet from their
// published addresses, one file after the other. Each arrives in
// "<name>.part"; a part left by an interrupted download is taken up where it
// ended (an HTTP range request; a server that sends the whole file again
// starts it over). A file is put in place only once its size and SHA-256 are
// those published; one that fails its check is deleted and the failure names
// it. One download at a time.
class SpeakerModelDownload : public QObject {
    Q_OBJECT
public:
    using Options = SpeakerModelSource;

    explicit SpeakerModelDownload(Options options = Options(), QObject *parent = nullptr);

    // Downloads every missing file; throws a Failure saying which file failed and why.
    QCoro::Task<> downloadMissing();
    // Ends the download under way; its part is kept for the next time.
    void cancel();
    // A model file the person got another way, checked as a download is
    // (size, SHA-256) and copied into place; throws a Failure naming what
    // is wrong, and installs nothing then.
    QCoro::Task<> installFromFile(SpeakerModels::File file, QString source);
    // The same for a file chosen without saying which model it is: the one
    // of its size; throws a Failure naming the file when none has it.
    QCoro::Task<> installChosenFile(QString source);

    const QList<SpeakerModels::File> &files() const { return _options.files; }
    QString folder() const { return _options.folder(); }
    // The files not in place yet.
    QList<SpeakerModels::File> missingFiles() const;

    // Whether every file is in place: downloaded and checked, or put there by hand.
    bool isComplete() const;
    bool isRunning() const { return _running; }
    // Bytes of all the files received so far (parts kept included), and their total.
    qint64 receivedBytes() const { return _received; }
    qint64 totalBytes() const;

signals:
    void runningChanged(bool running);
    void progressChanged(qint64 received, qint64 total);

private:
    QCoro::Task<> fetch(SpeakerModels::File file);
    QString pathOf(const SpeakerModels::File &file) const;
    bool isInPlace(const SpeakerModels::File &file) const;
    // What is wrong with a whole file against what is published; empty when nothing.
    static QString problemWith(const SpeakerModels::File &file, const QString &path);
    // The same in the background; throws the problem.
    static QCoro::Task<> check(SpeakerModels::File file, QString path);
    void setRunning(bool running);

    Options _options;
    QNetworkAccessManager *_network;
    QPointer<QNetworkReply> _reply;
    bool _running = false;
    bool _cancelled = false;
    qint64 _received = 0;
};

} // namespace quenlith
