// Speech-model files: folders, download, validation and the engine's copy.
#include "TranscriptionService.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/Platform.h"

#include "platform/SignalWait.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace quenlith {

namespace {

QString megabytes(qint64 bytes, int decimals)
{
    return QString::number(double(bytes) / 1048576.0, 'f', decimals);
}

QString partialPath(const QString &modelPath)
{
    return modelPath + QStringLiteral(".part");
}

// Records that the program downloaded and verified this file, with its hash.
QString verifiedMarkPath(const QString &modelPath)
{
    return modelPath + QStringLiteral(".sha1");
}

QByteArray sha1OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

QString TranscriptionService::_getTempDirectory()
{
    if (_tempDirectory.isEmpty())
        _tempDirectory = Platform::standardFolders().temporaryFolder();
    return _tempDirectory;
}

QString TranscriptionService::_getTempAudioPath()
{
    return QDir(_getTempDirectory()).filePath(QStringLiteral("whisper_audio.wav"));
}

QString TranscriptionService::_getApplicationSupportDirectory()
{
    if (_applicationSupportDirectory.isEmpty()) {
        QString folder;
        try {
            folder = Platform::standardFolders().applicationSupportFolder();
        } catch (const std::exception &) {
        }
        if (folder.isEmpty()) {
            folder = QDir(_getTempDirectory()).filePath(QStringLiteral("models"));
            logLine(QStringLiteral("   Using fallback directory: %1").arg(folder));
        }
        QDir().mkpath(folder);
        _applicationSupportDirectory = folder;
    }
    return _applicationSupportDirectory;
}

QString TranscriptionService::_getNativeLibraryPath()
{
    if (_nativeLibraryPath.isEmpty())
        _nativeLibraryPath = QDir(userHomeFolder()).filePath(QStringLiteral("Library"));
    return _nativeLibraryPath;
}

QString TranscriptionService::modelFolder()
{
    const QString folder = QDir(_getApplicationSupportDirectory()).filePath(QStringLiteral("whisper_models"));
    QDir().mkpath(folder);
    return folder;
}

QString TranscriptionService::currentModelFilePath()
{
    return QDir(modelFolder()).filePath(QStringLiteral("ggml-%1.bin").arg(modelInfo(_currentModel).name));
}

QCoro::Task<> TranscriptionService::_ensureModelAccessibleToNative()
{
    const QString model = _modelPath.value_or(currentModelFilePath());
    const QFileInfo source(model);
    if (!source.exists()) {
        logLine(QStringLiteral("   ℹ️ Model not yet downloaded to Application Support"));
        co_return;
    }
    QString native;
    try {
        native = engineModelPath(_currentModel);
        QDir().mkpath(_getNativeLibraryPath());
        const QFileInfo existing(native);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.exists() && existing.size() == source.size() && existing.size() > 0) {
                logLine(QStringLiteral("   ✓ Model already accessible at native path"));
                co_return;
            }
            logLine(QStringLiteral("   ⚠️ Native model file size mismatch, will recreate"));
            QFile::remove(native);
        }
        logLine(QStringLiteral("   Creating link/copy to native-expected location..."));
        try {
            QFile probe(native);
            if (!probe.open(QIODevice::WriteOnly))
                throw Failure(probe.errorString());
            probe.close();
            probe.remove();
            if (!QFile::link(source.absoluteFilePath(), native))
                throw Failure(QStringLiteral("cannot create a symbolic link at %1").arg(native));
            logLine(QStringLiteral("   ✅ Symlink created successfully"));
        } catch (const std::exception &error) {
            logLine(QStringLiteral("   ⚠️ Symlink failed, using copy instead: %1").arg(describe(error)));
            QFile::remove(native);
            if (!QFile::copy(source.absoluteFilePath(), native))
                throw Failure(QStringLiteral("cannot copy the model to %1").arg(native));
            logLine(QStringLiteral("   ✅ Model copied to native location"));
        }
        const QFileInfo placed(native);
        if (placed.exists()) {
            if (placed.size() != source.size() || placed.size() == 0)
                throw Failure(QStringLiteral("Size mismatch after link/copy"));
            logLine(QStringLiteral("   ✓ Native accessibility verified"));
        }
    } catch (const std::exception &error) {
        logLine(QStringLiteral("   ❌ Failed to make model accessible to native: %1").arg(describe(error)));
        logLine(QStringLiteral("   Will retry when model download completes"));
    }
}

bool TranscriptionService::modelFileIsIntact()
{
    const QString path = currentModelFilePath();
    const QFileInfo file(path);
    if (!file.exists() || file.size() < modelInfo(_currentModel).minimumBytes)
        return false;
    QFile mark(verifiedMarkPath(path));
    if (!mark.open(QIODevice::ReadOnly))
        return true; // placed by hand: not hashed
    return sha1OfFile(path) == mark.readAll().trimmed();
}

QCoro::Task<bool> TranscriptionService::ensureModelExists()
{
    QPointer<TranscriptionService> self(this);
    if (!_modelPath)
        _modelPath = currentModelFilePath();
    const QString path = *_modelPath;
    const qint64 minimum = modelInfo(_currentModel).minimumBytes;
    const QFileInfo file(path);
    if (file.exists() && file.size() >= minimum) {
        logLine(QStringLiteral("✅ Model already exists: %1 MB (min: %2 MB)")
                    .arg(megabytes(file.size(), 2), megabytes(minimum, 0)));
        co_await _ensureModelAccessibleToNative();
        co_return true;
    }
    if (file.exists()) {
        logLine(QStringLiteral("⚠️ Existing model file too small (%1 MB < %2 MB), will re-download")
                    .arg(megabytes(file.size(), 2), megabytes(minimum, 0)));
        if (!QFile::remove(path))
            logLine(QStringLiteral("⚠️ Could not delete %1").arg(path));
    }
    // A cancelled download leaves only its partial file; start again from nothing.
    if (QFile::exists(partialPath(path)))
        QFile::remove(partialPath(path));
    logLine(QStringLiteral("⚠️ Model file not found, downloading..."));
    try {
        co_await _downloadModel();
        if (!self)
            co_return false;
        co_await _ensureModelAccessibleToNative();
        co_return true;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("❌ Model download failed: %1").arg(describe(error)));
        co_return false;
    }
}

void TranscriptionService::cancelModelDownload()
{
    if (!_isDownloadingModel)
        return;
    logLine(QStringLiteral("🛑 Cancelling model download..."));
    _isDownloadingModel = false;
    _downloadProgress = 0.0;
    if (_downloadClient)
        _downloadClient->abort();
    _downloadClient.clear();
    notifyListeners();
}

QCoro::Task<> TranscriptionService::_downloadModel()
{
    QPointer<TranscriptionService> self(this);
    const SpeechModelInfo &info = modelInfo(_currentModel);
    if (!_options.modelBaseUrl.isValid() || _options.modelBaseUrl.isEmpty())
        throw Failure(QStringLiteral("No download URL for model: %1").arg(info.name));
    QUrl url = _options.modelBaseUrl;
    url.setPath(url.path() + (url.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                info.downloadFile);
    if (!_modelPath)
        _modelPath = currentModelFilePath();
    const QString modelPath = *_modelPath;
    const QString partPath = partialPath(modelPath);

    _isDownloadingModel = true;
    _downloadProgress = 0.0;
    notifyListeners();
    logLine(QStringLiteral("📥 Downloading %1 model (%2) from %3").arg(info.name, info.sizeShown, url.toString()));

    QFile part(partPath);
    try {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        QNetworkReply *reply = _network->get(request);
        _downloadClient = reply;
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
            r->disconnect();
            r->deleteLater();
        });

        bool headersChecked = false;
        std::optional<qint64> contentLength;
        qint64 received = 0;
        QCryptographicHash hash(QCryptographicHash::Sha1);
        while (true) {
            if (reply->bytesAvailable() == 0 && !reply->isFinished()) {
                const bool woke = co_await waitForWake([reply](WakeRelay *relay) {
                    QObject::connect(reply, &QNetworkReply::readyRead, relay, &WakeRelay::fire);
                    QObject::connect(reply, &QNetworkReply::finished, relay, &WakeRelay::fire);
                }, _options.downloadStallLimit);
                if (!self)
                    co_return;
                if (!woke && reply->bytesAvailable() == 0 && !reply->isFinished() && _isDownloadingModel)
                    throw Failure(QStringLiteral("Download timeout: no data received for %1 seconds")
                                      .arg(_options.downloadStallLimit.count() / 1000));
            }
            if (!_isDownloadingModel) {
                logLine(QStringLiteral("⚠️ Model download cancelled"));
                throw Failure(QStringLiteral("Download cancelled"));
            }
            if (!headersChecked && (reply->bytesAvailable() > 0 || reply->isFinished())) {
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid()) {
                    if (reply->error() != QNetworkReply::NoError)
                        throw Failure(reply->errorString());
                    throw Failure(QStringLiteral("No HTTP response"));
                }
                if (status.toInt() != 200)
                    throw Failure(QStringLiteral("Failed to download model: HTTP %1").arg(status.toInt()));
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid())
                    contentLength = length.toLongLong();
                if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw Failure(QStringLiteral("Cannot write %1: %2").arg(partPath, part.errorString()));
                headersChecked = true;
            }
            const QByteArray chunk = reply->readAll();
            if (!chunk.isEmpty()) {
                if (part.write(chunk) != chunk.size())
                    throw Failure(QStringLiteral("Cannot write %1: %2").arg(partPath, part.errorString()));
                hash.addData(chunk);
                received += chunk.size();
                if (contentLength && *contentLength > 0) {
                    _downloadProgress = std::min(1.0, double(received) / double(*contentLength));
                    const double percent = _downloadProgress * 100.0;
                    if (percent - std::floor(percent) < 0.01 || _downloadProgress >= 1.0) {
                        notifyListeners();
                        logLine(QStringLiteral("📥 Download progress: %1%").arg(percent, 0, 'f', 1));
                    }
                }
            }
            if (reply->isFinished() && reply->bytesAvailable() == 0)
                break;
        }
        if (reply->error() != QNetworkReply::NoError)
            throw Failure(reply->errorString());
        part.close();
        _downloadClient.clear();
        if (contentLength && received != *contentLength)
            throw Failure(QStringLiteral("Model file is corrupted or incomplete (received %1 of %2 bytes). "
                                         "Please restart the app to re-download.")
                              .arg(received)
                              .arg(*contentLength));
        const QString expected = _options.modelSha1.value(info.name);
        if (!expected.isEmpty() && hash.result().toHex() != expected.toLatin1())
            throw Failure(QStringLiteral("Model file is corrupted or incomplete (SHA-1 %1 does not match the "
                                         "published %2). File has been deleted. Please restart the app to "
                                         "re-download.")
                              .arg(QString::fromLatin1(hash.result().toHex()), expected));
        co_await _validateModelFile(partPath);
        if (!self)
            co_return;
        QFile::remove(modelPath);
        if (!QFile::rename(partPath, modelPath))
            throw Failure(QStringLiteral("Cannot move the downloaded model to %1").arg(modelPath));
        QFile mark(verifiedMarkPath(modelPath));
        if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
            mark.write(hash.result().toHex() + '\n');

        _downloadProgress = 1.0;
        _isDownloadingModel = false;
        notifyListeners();
        logLine(QStringLiteral("✅ Model downloaded: %1 MB").arg(megabytes(received, 2)));
    } catch (const std::exception &error) {
        const QString text = describe(error);
        part.close();
        if (self) {
            _downloadClient.clear();
            _isDownloadingModel = false;
            _downloadProgress = 0.0;
            notifyListeners();
        }
        logLine(QStringLiteral("❌ Error downloading model: %1").arg(text));
        if (text.contains(QStringLiteral("cancelled"))) {
            logLine(QStringLiteral("ℹ️ Download was cancelled, skipping cleanup"));
            throw;
        }
        if (QFile::exists(partPath)) {
            if (QFile::remove(partPath))
                logLine(QStringLiteral("🗑️ Deleted incomplete download"));
            else
                logLine(QStringLiteral("⚠️ Could not delete incomplete download %1").arg(partPath));
        }
        if (text.contains(QStringLiteral("HTTP")))
            throw Failure(QStringLiteral("Network error: Unable to download model. Please check your internet connection."));
        if (text.contains(QStringLiteral("timeout")) || text.contains(QStringLiteral("Timeout")))
            throw Failure(QStringLiteral("Download timeout: The download took too long. Please try again."));
        throw Failure(QStringLiteral("Download failed: %1").arg(text));
    }
}

QCoro::Task<> TranscriptionService::_validateModelFile(QString path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw Failure(QStringLiteral("Model file does not exist: %1").arg(path));
    const qint64 minimum = modelInfo(_currentModel).minimumBytes;
    logLine(QStringLiteral("📊 Model file size: %1 MB").arg(megabytes(file.size(), 2)));
    logLine(QStringLiteral("   Minimum required: %1 MB").arg(megabytes(minimum, 0)));
    if (file.size() >= minimum) {
        logLine(QStringLiteral("✅ Model file validation PASSED"));
        co_return;
    }
    logLine(QStringLiteral("❌ CRITICAL: Model file too small (%1 MB < %2 MB)")
                .arg(megabytes(file.size(), 2), megabytes(minimum, 0)));
    if (!QFile::remove(path))
        logLine(QStringLiteral("⚠️ Could not delete %1").arg(path));
    throw Failure(QStringLiteral("Model file is corrupted or incomplete (%1 MB < %2 MB). File has been deleted. "
                                 "Please restart the app to re-download.")
                      .arg(megabytes(file.size(), 2), megabytes(minimum, 0)));
}

} // namespace quenlith

