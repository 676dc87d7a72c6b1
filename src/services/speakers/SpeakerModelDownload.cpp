#include "SpeakerModelDownload.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/Background.h"
#include "platform/SignalWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace quenlith {

namespace {

QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// The request for `url`, taking up a part of `kept` bytes.
QNetworkRequest requestFor(const QUrl &url, qint64 kept)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    if (kept > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(kept) + '-');
    return request;
}

} // namespace

SpeakerModelDownload::SpeakerModelDownload(Options options, QObject *parent)
    : QObject(parent), _options(std::move(options)), _network(new QNetworkAccessManager(this))
{
}

qint64 SpeakerModelDownload::totalBytes() const
{
    qint64 total = 0;
    for (const SpeakerModels::File &file : _options.files)
        total += file.bytes;
    return total;
}

QString SpeakerModelDownload::pathOf(const SpeakerModels::File &file) const
{
    return QDir(_options.folder()).filePath(file.name);
}

bool SpeakerModelDownload::isInPlace(const SpeakerModels::File &file) const
{
    // A download is put at its name only once it checked out; any other file
    // there was put by hand (another model of the kind, say) and is used as
    // it is: the worker says by name when it does not load.
    return QFileInfo(pathOf(file)).size() > 0;
}

bool SpeakerModelDownload::isComplete() const
{
    return std::all_of(_options.files.cbegin(), _options.files.cend(),
                       [this](const SpeakerModels::File &file) { return isInPlace(file); });
}

QList<SpeakerModels::File> SpeakerModelDownload::missingFiles() const
{
    QList<SpeakerModels::File> missing;
    for (const SpeakerModels::File &file : _options.files)
        if (!isInPlace(file))
            missing << file;
    return missing;
}

void SpeakerModelDownload::setRunning(bool running)
{
    if (_running == running)
        return;
    _running = running;
    emit runningChanged(running);
}

void SpeakerModelDownload::cancel()
{
    _cancelled = true;
    if (_reply)
        _reply->abort();
}

QString SpeakerModelDownload::problemWith(const SpeakerModels::File &file, const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    if (size != file.bytes)
        return tr("%1 is %2 bytes, not the published %3").arg(file.name).arg(size).arg(file.bytes);
    const QString digest = sha256Of(path);
    if (digest != file.sha256)
        return tr("%1 does not match its published SHA-256 (%2 instead of %3)").arg(file.name, digest, file.sha256);
    return QString();
}

QCoro::Task<> SpeakerModelDownload::check(SpeakerModels::File file, QString path)
{
    // Read in the background: a model is tens of megabytes.
    auto work = [file, path] { return problemWith(file, path); };
    const QString problem = co_await runInBackground(std::move(work));
    if (!problem.isEmpty())
        throw Failure(problem);
}

QCoro::Task<> SpeakerModelDownload::downloadMissing()
{
    if (_running)
        throw Failure(tr("The speaker models are already being downloaded"));
    QPointer<SpeakerModelDownload> self(this);
    _cancelled = false;
    _received = 0;
    setRunning(true);
    std::exception_ptr failure;
    try {
        for (const SpeakerModels::File &file : _options.files) {
            if (isInPlace(file)) {
                _received += file.bytes;
                continue;
            }
            co_await fetch(file);
            if (!self)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setRunning(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SpeakerModelDownload::fetch(SpeakerModels::File file)
{
    QPointer<SpeakerModelDownload> self(this);
    const QString path = pathOf(file);
    const QString partPath = path + QStringLiteral(".part");
    QFile part(partPath);
    qint64 kept = QFileInfo(partPath).size();
    if (kept >= file.bytes) { // nothing to take up: a part as long as the file failed its check before
        QFile::remove(partPath);
        kept = 0;
    }
    logLine(QStringLiteral("📥 Downloading the speaker model %1 from %2%3")
                .arg(file.name, file.url.toString(), kept > 0 ? QStringLiteral(" (going on after %1 bytes)").arg(kept) : QString()));
    QNetworkReply *reply = _network->get(requestFor(file.url, kept));
    _reply = reply;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    bool opened = false;
    const qint64 before = _received;
    while (true) {
        if (reply->bytesAvailable() == 0 && !reply->isFinished()) {
            const bool woke = co_await waitForWake(
                [reply](WakeRelay *relay) {
                    QObject::connect(reply, &QNetworkReply::readyRead, relay, &WakeRelay::fire);
                    QObject::connect(reply, &QNetworkReply::finished, relay, &WakeRelay::fire);
                },
                _options.stallLimit);
            if (!self)
                co_return;
            if (!woke && reply->bytesAvailable() == 0 && !reply->isFinished())
                throw Failure(tr("%1: no data for %2 seconds").arg(file.name).arg(_options.stallLimit.count() / 1000));
        }
        if (_cancelled)
            throw Failure(tr("The download of the speaker models was cancelled"));
        if (!opened && (reply->bytesAvailable() > 0 || reply->isFinished())) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200 && status != 206)
                throw Failure(reply->error() != QNetworkReply::NoError && status == 0
                                  ? tr("%1: %2").arg(file.name, reply->errorString())
                                  : tr("%1: the server answered HTTP %2").arg(file.name).arg(status));
            // 206 goes on after the part kept; 200 is the whole file again.
            const bool goesOn = status == 206 && kept > 0;
            if (!part.open(goesOn ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
                throw Failure(tr("Cannot write %1: %2").arg(partPath, part.errorString()));
            _received = before + (goesOn ? kept : 0);
            opened = true;
        }
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            if (part.write(chunk) != chunk.size())
                throw Failure(tr("Cannot write %1: %2").arg(partPath, part.errorString()));
            _received += chunk.size();
            emit progressChanged(_received, totalBytes());
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
    }
    if (reply->error() != QNetworkReply::NoError)
        throw Failure(tr("%1: %2").arg(file.name, reply->errorString()));
    if (!part.flush())
        throw Failure(tr("Cannot write %1: %2").arg(partPath, part.errorString()));
    part.close();
    auto work = [file, partPath] { return problemWith(file, partPath); };
    const QString problem = co_await runInBackground(std::move(work));
    if (!self)
        co_return;
    if (!problem.isEmpty()) {
        QFile::remove(partPath); // a part that does not check out is no use to go on from
        throw Failure(problem);
    }
    QFile::remove(path);
    if (!QFile::rename(partPath, path))
        throw Failure(tr("Cannot put %1 in place").arg(path));
    logLine(QStringLiteral("✅ Speaker model downloaded: %1").arg(file.name));
}

QCoro::Task<> SpeakerModelDownload::installFromFile(SpeakerModels::File file, QString source)
{
    co_await check(file, source);
    const QString path = pathOf(file);
    const QString partPath = path + QStringLiteral(".part");
    QFile::remove(partPath);
    auto copy = [source, partPath] { return QFile::copy(source, partPath); };
    const bool copied = co_await runInBackground(std::move(copy));
    if (!copied)
        throw Failure(tr("Cannot copy %1 into %2").arg(source, _options.folder()));
    co_await check(file, partPath); // what was copied is what was checked
    QFile::remove(path);
    if (!QFile::rename(partPath, path))
        throw Failure(tr("Cannot put %1 in place").arg(path));
    logLine(QStringLiteral("✅ Speaker model installed from %1").arg(source));
}

QCoro::Task<> SpeakerModelDownload::installChosenFile(QString source)
{
    const qint64 size = QFileInfo(source).size();
    const auto match = std::find_if(_options.files.cbegin(), _options.files.cend(),
                                    [size](const SpeakerModels::File &file) { return file.bytes == size; });
    if (match == _options.files.cend()) {
        QStringList published;
        for (const SpeakerModels::File &file : _options.files)
            published << tr("%1 (%2 bytes)").arg(file.name).arg(file.bytes);
        throw Failure(tr("%1 is not one of the speaker models: it is %2 bytes, and they are %3")
                          .arg(QFileInfo(source).fileName())
                          .arg(size)
                          .arg(published.join(tr(" and "))));
    }
    try {
        co_await installFromFile(*match, source);
    } catch (const std::exception &error) {
        throw Failure(tr("%1 was refused: %2").arg(QFileInfo(source).fileName(), describe(error)));
    }
}

} // namespace quenlith
