#include "ModelDownloadSheet.h"

#include "ModelDownloadDialog.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/transcription/TranscriptionService.h"
#include "core/SpeechModel.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace quenlith {

ModelDownloadSheet::ModelDownloadSheet(TranscriptionService &service, const QString &sizeText, QWidget *parent)
    : DownloadSheetView(parent), _service(service), _sizeText(sizeText)
{
    setObjectName(QStringLiteral("modelDownloadSheet"));
    connect(&service, &TranscriptionService::downloadChanged, this, &ModelDownloadSheet::refresh);
    connect(cancelButton(), &QPushButton::clicked, this, [this] { emit done(false); });
    connect(this, &DownloadSheetView::folderNotOpened, this, [this](const QString &reason) {
        _error = tr("The folder could not be opened: %1").arg(reason);
        refresh();
    });
    connect(chooseFileButton(), &QPushButton::clicked, this, &ModelDownloadSheet::chooseModelFile);
    connect(retryButton(), &QPushButton::clicked, this, [this] {
        _started = false;
        _error.clear();
        _state = State::Downloading;
        refresh();
        start();
    });
    refresh();
}

QCoro::Task<> ModelDownloadSheet::start()
{
    if (_started)
        co_return;
    _started = true;
    QPointer<ModelDownloadSheet> self(this);
    bool ready = false;
    QString failure;
    try {
        ready = co_await _service.engineHost().ensureModelExists();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (ready) {
        succeed();
        co_return;
    }
    _state = State::Failed;
    _error = failure.isEmpty() ? QStringLiteral("Download failed. Please check your internet connection.") : failure;
    refresh();
    if (isVisible())
        retryButton()->setFocus(Qt::OtherFocusReason); // the way on, for the keyboard
}

void ModelDownloadSheet::succeed()
{
    _state = State::Succeeded;
    refresh();
    QTimer::singleShot(500, this, [this] { emit done(true); });
}

QCoro::Task<> ModelDownloadSheet::chooseModelFile()
{
    QPointer<ModelDownloadSheet> self(this);
    const QStringList extensions{QStringLiteral("bin")};
    const std::optional<QString> chosen = co_await askForModelFile(extensions, tr("Speech model"));
    if (!self || !chosen)
        co_return;
    _state = State::Installing;
    refresh();
    QString failure;
    try {
        co_await _service.engineHost().installModelFile(*chosen);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        succeed();
        co_return;
    }
    logLine(QStringLiteral("❌ Model file refused: %1").arg(failure));
    _state = State::Failed;
    _error = failure;
    refresh();
}

void ModelDownloadSheet::refresh()
{
    const bool failed = _state == State::Failed;
    const bool succeeded = _state == State::Succeeded;
    EngineHost &host = _service.engineHost();
    Look look;
    look.icon = failed ? QStringLiteral("⚠️") : succeeded ? QStringLiteral("✅") : QStringLiteral("📥");
    look.title = failed                          ? QStringLiteral("Download Failed")
                 : succeeded                     ? QStringLiteral("Download Complete")
                 : _state == State::Installing   ? QStringLiteral("Installing Model File")
                                                 : QStringLiteral("Downloading Intelligence Model");
    const SpeechModelInfo &model = modelInfo(host.currentModel());
    look.detail = _sizeText;
    if (failed)
        look.detail = (_error.isEmpty() ? QStringLiteral("An error occurred during download") : _error) +
                      QStringLiteral("\n\nTranscription needs the %1 speech model (%2). Without internet, download it "
                                     "on another computer and choose the file here, or put it into the models folder.")
                          .arg(model.name, model.sizeShown);
    if (succeeded)
        look.detail += QStringLiteral("\nModel downloaded successfully!");
    if (_state == State::Installing) {
        look.detail += QStringLiteral("\nChecking the model file...");
        look.progress = Look::Progress::Unknown;
    }
    if (const QString aside = host.setAsideNotice(); !aside.isEmpty())
        look.detail += QStringLiteral("\n\n") + aside;
    if (_state == State::Downloading) {
        if (host.isDownloadingModel()) {
            look.progress = Look::Progress::Known;
            look.fraction = host.downloadProgress();
            look.progressText = ModelDownloadDialog::progressText(_service);
        } else {
            look.progress = Look::Progress::Unknown;
            look.progressText = QStringLiteral("Preparing download...");
        }
    }
    if (failed) {
        look.source = QStringLiteral("From: %1").arg(host.modelUrl().toString());
        look.target = QStringLiteral("Into: %1").arg(host.modelFolder());
    }
    look.folder = host.modelFolder();
    look.offersPlaces = failed;
    look.offersCancel = failed;
    look.offersRetry = failed;
    show(look);
}

} // namespace quenlith
