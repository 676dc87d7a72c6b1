#pragma once

#include <QObject>

namespace quenlith::status {
class PageStatus;
}

namespace quenlith::runs {

// What the page is busy with: engine work (from the press of Transcribe,
// Resume or Skip until that work ends; runs share fixed temporary file names
// and must never overlap), a batch being transcribed, a bulk export. One
// gate for all engine work, whatever starts it.
class WorkGate : public QObject {
    Q_OBJECT
public:
    explicit WorkGate(status::PageStatus &status, QObject *parent = nullptr);

    // False (with a message) when engine work already runs.
    bool beginEngineWork();
    void endEngineWork();
    bool isEngineWorkRunning() const { return _engineWork; }

    bool isTranscribing() const { return _transcribing; }
    void setTranscribing(bool transcribing);

    bool isExporting() const { return _exporting; }
    void setExporting(bool exporting);

    // Engine work or an export runs: the project must not be replaced.
    bool isBusy() const { return _engineWork || _transcribing || _exporting; }

signals:
    void engineWorkChanged(bool running);
    void transcribingChanged(bool transcribing);
    void exportingChanged(bool exporting);

private:
    status::PageStatus &_status;
    bool _engineWork = false;
    bool _transcribing = false;
    bool _exporting = false;
};

} // namespace quenlith::runs
