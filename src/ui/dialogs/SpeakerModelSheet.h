#pragma once

#include "DownloadSheetView.h"

#include <QCoro/QCoroTask>

namespace quenlith {

class SpeakerModelDownload;

// The sheet that fetches the two speaker models before a transcription
// that labels speakers automatically: the progress of both files together,
// with Cancel (what came is kept for the next time). When the download
// fails it says why, which files are missing, where they come from and the
// folder they go into, and offers Open Folder, Choose Model File… (either
// model, checked as a download is), Cancel and Retry. Its overlay closes
// with 1 when both models are in place and 0 when the person cancelled;
// dismissed, it closes without a result and the download goes on.
class SpeakerModelSheet : public DownloadSheetView {
    Q_OBJECT
public:
    explicit SpeakerModelSheet(SpeakerModelDownload &download, QWidget *parent = nullptr);

    enum class State { Downloading, Installing, Failed, Succeeded };
    State state() const { return _state; }

    // Starts (again) the download, or follows the one under way.
    QCoro::Task<> start();

signals:
    void done(bool modelsReady);

private:
    QCoro::Task<> download();
    QCoro::Task<> chooseModelFile();
    void cancel();
    void fail(const QString &error);
    void succeed();
    void refresh();
    QString missingNames() const;

    SpeakerModelDownload &_download;
    State _state = State::Downloading;
    bool _cancelling = false;
    QString _error;
};

} // namespace quenlith
