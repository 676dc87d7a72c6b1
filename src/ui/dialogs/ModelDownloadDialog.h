#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quenlith {

class TranscriptionService;

// The progress dialog of a speech-model download: opened whenever one starts
// and closed (through `onDone`) half a second after it ends, finished,
// failed or cancelled. Cancel stops the download after asking.
class ModelDownloadDialog : public QWidget {
    Q_OBJECT
public:
    ModelDownloadDialog(TranscriptionService &service, std::function<void()> onDone, QWidget *parent = nullptr);

    // Asks whether to stop the download, and stops it on yes.
    void confirmCancel();

    // "12.5%", with the megabytes received and expected when the size is known.
    static QString progressText(const TranscriptionService &service);

private:
    void refresh();

    TranscriptionService &_service;
    std::function<void()> _onDone;
    bool _ending = false;
    QLabel *_model;
    QLabel *_percent;
    QProgressBar *_bar;
    QPushButton *_cancel;
};

} // namespace quenlith
