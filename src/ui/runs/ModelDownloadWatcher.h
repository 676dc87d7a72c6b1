#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quenlith {
class PageOverlay;
class ModelDownloadDialog;
class TranscriptionService;
} // namespace quenlith

namespace quenlith::runs {

// Opens the model-download progress dialog whenever a download starts (once
// per download) and closes it when the download has ended. Escape asks
// whether to stop the download.
class ModelDownloadWatcher : public QObject {
    Q_OBJECT
public:
    ModelDownloadWatcher(TranscriptionService &service, QWidget *anchor, QObject *parent = nullptr);

    ModelDownloadDialog *dialog() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onServiceUpdate();
    void _showModelDownloadDialog();

    TranscriptionService &_service;
    QWidget *_anchor;
    bool _showing = false;
    QPointer<PageOverlay> _overlay;
    QPointer<ModelDownloadDialog> _dialog;
};

} // namespace quenlith::runs
