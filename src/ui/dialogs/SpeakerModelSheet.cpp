#include "SpeakerModelSheet.h"

#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/SignalWait.h"
#include "services/speakers/SpeakerModelDownload.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace quenlith {

namespace {

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat);
}

} // namespace

SpeakerModelSheet::SpeakerModelSheet(SpeakerModelDownload &download, QWidget *parent)
    : DownloadSheetView(parent), _download(download)
{
    setObjectName(QStringLiteral("speakerModelSheet"));
    connect(&download, &SpeakerModelDownload::progressChanged, this, &SpeakerModelSheet::refresh);
    connect(cancelButton(), &QPushButton::clicked, this, &SpeakerModelSheet::cancel);
    connect(retryButton(), &QPushButton::clicked, this, &SpeakerModelSheet::start);
    connect(chooseFileButton(), &QPushButton::clicked, this, &SpeakerModelSheet::chooseModelFile);
    connect(this, &DownloadSheetView::folderNotOpened, this, [this](const QString &reason) {
        fail(tr("The folder could not be opened: %1").arg(reason));
    });
    refresh();
}

QCoro::Task<> SpeakerModelSheet::start()
{
    if (_download.isComplete()) {
        succeed();
        co_return;
    }
    _state = State::Downloading;
    _error.clear();
    _cancelling = false;
    refresh();
    co_await download();
}

QCoro::Task<> SpeakerModelSheet::download()
{
    QPointer<SpeakerModelSheet> self(this);
    QString failure;
    try {
        if (_download.isRunning()) { // one started before this sheet: followed to its end
            SpeakerModelDownload *running = &_download;
            co_await waitForWake([running](WakeRelay *relay) {
                QObject::connect(running, &SpeakerModelDownload::runningChanged, relay, &WakeRelay::fire);
            });
        } else {
            co_await _download.downloadMissing();
        }
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (_cancelling) {
        emit done(false);
        co_return;
    }
    if (_download.isComplete())
        succeed();
    else
        fail(failure.isEmpty() ? tr("The speaker models could not be downloaded.") : failure);
}

void SpeakerModelSheet::cancel()
{
    if (_state != State::Downloading || !_download.isRunning()) {
        emit done(false);
        return;
    }
    _cancelling = true; // the download ends, and then the sheet
    _download.cancel();
}

QCoro::Task<> SpeakerModelSheet::chooseModelFile()
{
    QPointer<SpeakerModelSheet> self(this);
    const QStringList extensions{QStringLiteral("onnx")};
    const std::optional<QString> chosen = co_await askForModelFile(extensions, tr("Speaker model"));
    if (!self || !chosen)
        co_return;
    _state = State::Installing;
    refresh();
    QString failure;
    try {
        co_await _download.installChosenFile(*chosen);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("❌ Speaker model refused: %1").arg(failure));
        fail(failure);
    } else if (_download.isComplete()) {
        succeed();
    } else {
        fail(tr("%1 is in place. Still missing: %2.").arg(QFileInfo(*chosen).fileName(), missingNames()));
    }
}

void SpeakerModelSheet::fail(const QString &error)
{
    _state = State::Failed;
    _error = error;
    refresh();
    if (isVisible())
        retryButton()->setFocus(Qt::OtherFocusReason); // the way on, for the keyboard
}

void SpeakerModelSheet::succeed()
{
    _state = State::Succeeded;
    refresh();
    QTimer::singleShot(500, this, [this] { emit done(true); });
}

QString SpeakerModelSheet::missingNames() const
{
    QStringList names;
    for (const SpeakerModels::File &file : _download.missingFiles())
        names << file.name;
    return names.join(QStringLiteral(", "));
}

void SpeakerModelSheet::refresh()
{
    Look look;
    const QString needed = tr("Labelling speakers automatically needs two models (%1), downloaded once.")
                               .arg(sizeText(_download.totalBytes()));
    look.detail = needed;
    look.folder = _download.folder();
    switch (_state) {
    case State::Downloading:
        look.icon = QStringLiteral("📥");
        look.title = tr("Downloading Speaker Models");
        if (_download.receivedBytes() > 0) {
            look.progress = Look::Progress::Known;
            look.fraction = double(_download.receivedBytes()) / double(qMax<qint64>(1, _download.totalBytes()));
            look.progressText = tr("%1 of %2").arg(sizeText(_download.receivedBytes()), sizeText(_download.totalBytes()));
        } else {
            look.progress = Look::Progress::Unknown;
            look.progressText = tr("Preparing download...");
        }
        look.offersCancel = true;
        break;
    case State::Installing:
        look.icon = QStringLiteral("📥");
        look.title = tr("Installing Model File");
        look.detail += tr("\nChecking the model file...");
        look.progress = Look::Progress::Unknown;
        break;
    case State::Failed: {
        look.icon = QStringLiteral("⚠️");
        look.title = tr("Download Failed");
        look.detail = _error + QStringLiteral("\n\n") +
                      tr("Without internet, download the two speaker models (%1) on another computer and choose "
                         "them here, or put them into the speaker models folder. To transcribe without labels, "
                         "turn Speakers off.")
                          .arg(sizeText(_download.totalBytes()));
        QStringList sources;
        for (const SpeakerModels::File &file : _download.missingFiles())
            sources << file.url.toString();
        look.source = tr("From: %1").arg(sources.join(QStringLiteral("\n")));
        look.target = tr("Into: %1").arg(_download.folder());
        look.offersPlaces = true;
        look.offersCancel = true;
        look.offersRetry = true;
        break;
    }
    case State::Succeeded:
        look.icon = QStringLiteral("✅");
        look.title = tr("Download Complete");
        look.detail += tr("\nThe speaker models are in place.");
        break;
    }
    show(look);
}

} // namespace quenlith
