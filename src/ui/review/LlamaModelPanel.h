#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quenlith {
class LlamaService;
}

namespace quenlith::review {

// The bordered panel the AI tabs show while the Llama model is missing: the
// offer to download it (with the last error, starting the local server,
// trying again, how to install), or the download's progress while it runs.
class LlamaModelPanel : public QFrame {
    Q_OBJECT
public:
    explicit LlamaModelPanel(const LlamaService &llama, QWidget *parent = nullptr);

    // The server is being started, or looked at again: its buttons say so.
    void setServerWork(bool starting, bool checkingAgain);

    bool showsProgress() const;
    QLabel *errorText() const { return _error; }
    QLabel *hint() const { return _hint; }
    QPushButton *downloadButton() const { return _download; }
    QPushButton *startButton() const { return _start; }
    QPushButton *tryAgainButton() const { return _tryAgain; }
    QPushButton *howToInstallButton() const { return _howTo; }
    QProgressBar *progressBar() const { return _bar; }
    QLabel *progressText() const { return _percent; }

public slots:
    void refresh();

signals:
    void downloadRequested();
    void startRequested();
    void tryAgainRequested();
    void howToInstallRequested();

private:
    void showProgress(double progress);
    void restyle();

    const LlamaService &_llama;
    bool _starting = false;
    bool _checkingAgain = false;
    QWidget *_prompt;
    QLabel *_heading = nullptr;
    QLabel *_infoIcon;
    QFrame *_errorBox;
    QLabel *_errorIcon;
    QLabel *_error;
    QLabel *_hint;
    QPushButton *_download;
    QWidget *_serverRow;
    QPushButton *_start;
    QPushButton *_tryAgain;
    QPushButton *_howTo;
    QWidget *_progress;
    QLabel *_ring;
    QProgressBar *_bar;
    QLabel *_percent;
};

} // namespace quenlith::review
