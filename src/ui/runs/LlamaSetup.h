#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

namespace quenlith {
class LlamaService;
}
namespace quenlith::status {
class PageStatus;
}

namespace quenlith::runs {

// What the AI tabs offer while the Llama model is missing: download it
// through the local server, start the server, look again after a while, or
// read how to install it.
class LlamaSetup : public QObject {
    Q_OBJECT
public:
    static constexpr int kTryAgainSeconds = 10;

    LlamaSetup(LlamaService &llama, status::PageStatus &status, QObject *parent = nullptr);

    QCoro::Task<> downloadModel();
    QCoro::Task<> startOllama();
    // Waits kTryAgainSeconds (the server may still be starting), looks
    // again, and downloads the model when it is still missing (a server that
    // does not run then says so in the download's error).
    QCoro::Task<> tryAgain();
    void openInstallPage();

    bool isStarting() const { return _isStarting; }
    bool isCheckingAgain() const { return _isCheckingAgain; }
    static QString installPage();

signals:
    void changed();

private:
    void setBusy(bool &flag, bool value);

    LlamaService &_llama;
    status::PageStatus &_status;
    bool _isStarting = false;
    bool _isCheckingAgain = false;
};

} // namespace quenlith::runs
