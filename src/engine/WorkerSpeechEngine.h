#pragma once

#include "EngineError.h"
#include "SpeechEngine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>

namespace quenlith {

// The engine handle backed by a quenlith-engine worker process. The worker is
// started when the handle is created and ended when it is destroyed; its
// memory goes with it. A worker that dies or closes its pipe mid-request
// becomes an EngineError whose code contains "connection".
class WorkerSpeechEngine : public SpeechEngine {
public:
    ~WorkerSpeechEngine() override;

    static QCoro::Task<std::shared_ptr<WorkerSpeechEngine>> start(QString workerPath, QString modelPath);

    QCoro::Task<std::optional<QJsonObject>> getTextFromWavFile(QString audioPath, QString language,
                                                                SpeechModel model) override;

private:
    WorkerSpeechEngine() = default;
    QCoro::Task<QJsonObject> readResponse();
    QCoro::Task<std::optional<QJsonObject>> recognise(QString wavPath, QString language, SpeechModel model);
    EngineError lostConnection() const;

    QPointer<QProcess> _process;
    QByteArray _buffer;
    bool _busy = false;
};

// Starts workers from a fixed program path (default: quenlith-engine beside
// the running program).
class WorkerSpeechEngineFactory : public SpeechEngineFactory {
public:
    explicit WorkerSpeechEngineFactory(QString workerPath = QString());
    QCoro::Task<std::shared_ptr<SpeechEngine>> create(SpeechModel model) override;

private:
    QString _workerPath;
};

} // namespace quenlith
