#include "ModelDownloadSheet.h"

#include "DialogPanel.h"
#include "ModelDownloadDialog.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "services/transcription/TranscriptionService.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quenlith {

ModelDownloadSheet::ModelDownloadSheet(TranscriptionService &service, const QString &sizeText, QWidget *parent)
    : QWidget(parent), _service(service), _sizeText(sizeText), _icon(new QLabel(this)), _title(new QLabel(this)),
      _detail(new QLabel(this)), _bar(new QProgressBar(this)), _percent(new QLabel(this)),
      _cancel(new QPushButton(QStringLiteral("Cancel"), this)), _retry(new QPushButton(QStringLiteral("Retry"), this))
{
    setObjectName(QStringLiteral("modelDownloadSheet"));
    setMinimumSize(520, 280);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(this, true);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(10);
    _icon->setAlignment(Qt::AlignCenter);
    _icon->setFont(Theme::emojiFont(28));
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(Theme::font(15, QFont::Bold));
    _title->setObjectName(QStringLiteral("sheetTitle"));
    _detail->setAlignment(Qt::AlignCenter);
    _detail->setWordWrap(true);
    _detail->setProperty("muted", true);
    _detail->setObjectName(QStringLiteral("sheetDetail"));
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _percent->setAlignment(Qt::AlignCenter);
    _percent->setObjectName(QStringLiteral("sheetPercent"));
    _cancel->setObjectName(QStringLiteral("textButton"));
    _retry->setObjectName(QStringLiteral("primaryButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_retry);
    buttons->addStretch(1);
    column->addWidget(_icon);
    column->addWidget(_title);
    column->addWidget(_detail);
    column->addSpacing(6);
    column->addWidget(_bar);
    column->addWidget(_percent);
    column->addLayout(buttons);
    connect(&service, &TranscriptionService::downloadChanged, this, &ModelDownloadSheet::refresh);
    connect(_cancel, &QPushButton::clicked, this, [this] { emit done(false); });
    connect(_retry, &QPushButton::clicked, this, [this] {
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
        ready = co_await _service.ensureModelExists();
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    if (ready) {
        _state = State::Succeeded;
        refresh();
        QTimer::singleShot(500, this, [this] { emit done(true); });
        co_return;
    }
    _state = State::Failed;
    _error = failure.isEmpty() ? QStringLiteral("Download failed. Please check your internet connection.") : failure;
    refresh();
}

void ModelDownloadSheet::refresh()
{
    const bool failed = _state == State::Failed;
    const bool succeeded = _state == State::Succeeded;
    _icon->setText(failed ? QStringLiteral("⚠️") : succeeded ? QStringLiteral("✅") : QStringLiteral("📥"));
    _title->setText(failed      ? QStringLiteral("Download Failed")
                    : succeeded ? QStringLiteral("Download Complete")
                                : QStringLiteral("Downloading Intelligence Model"));
    QString detail = _sizeText;
    if (failed)
        detail += QStringLiteral("\n") + (_error.isEmpty() ? QStringLiteral("An error occurred during download") : _error);
    if (succeeded)
        detail += QStringLiteral("\nModel downloaded successfully!");
    _detail->setText(detail);
    const bool downloading = !failed && !succeeded;
    _bar->setVisible(downloading);
    _percent->setVisible(downloading);
    if (downloading) {
        if (_service.isDownloadingModel()) {
            _bar->setRange(0, 1000);
            _bar->setValue(int(_service.downloadProgress() * 1000));
            _percent->setText(ModelDownloadDialog::progressText(_service));
        } else {
            _bar->setRange(0, 0); // runs without a known end
            _percent->setText(QStringLiteral("Preparing download..."));
        }
    }
    _cancel->setVisible(failed);
    _retry->setVisible(failed);
    _bar->setStyleSheet(Theme::progressBarStyle(3));
    setAccessibleName(_title->text());
}

} // namespace quenlith
