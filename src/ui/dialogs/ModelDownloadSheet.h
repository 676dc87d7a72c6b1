#pragma once

#include "DownloadSheetView.h"

#include <QCoro/QCoroTask>

namespace quenlith {

class TranscriptionService;

// The sheet that downloads the speech model a transcription needs: it starts
// the download and shows its progress. On failure it says which model, its
// size, the address it comes from and the folder it goes to (both
// selectable), and offers Open Folder, Choose Model File… (a file got another
// way, checked as a download is), Cancel and Retry, all in this one sheet.
// Its overlay closes with 1 when the model is in place, 0 when the user gave
// up after a failure, and without a result when dismissed (the download goes on).
class ModelDownloadSheet : public DownloadSheetView {
    Q_OBJECT
public:
    ModelDownloadSheet(TranscriptionService &service, const QString &sizeText, QWidget *parent = nullptr);

    enum class State { Downloading, Installing, Failed, Succeeded };
    State state() const { return _state; }

    // Starts (again) the download.
    QCoro::Task<> start();

signals:
    void done(bool modelReady);

private:
    void refresh();
    QCoro::Task<> chooseModelFile();
    void succeed();

    TranscriptionService &_service;
    QString _sizeText;
    State _state = State::Downloading;
    bool _started = false;
    QString _error;
};

} // namespace quenlith
