/*
 * Tracks three busy flags for the page, and each setter changes its flag and emits the matching
 * signal only on a real change, so listeners never see the same state twice in a row.
 * beginEngineWork refuses a second start and reports that through the page status instead.
 */
#include "ui/runs/WorkGate.h"

#include "ui/status/PageStatus.h"

namespace quenlith::runs {

WorkGate::WorkGate(status::PageStatus &status, QObject *parent) : QObject(parent), _status(status) {}

bool WorkGate::beginEngineWork()
{
    if (_engineWork) {
        _status.showMessage(QStringLiteral("A transcription is already running. Wait for it to finish."));
        return false;
    }
    _engineWork = true;
    emit engineWorkChanged(true);
    return true;
}

void WorkGate::endEngineWork()
{
    if (!_engineWork)
        return;
    _engineWork = false;
    emit engineWorkChanged(false);
}

void WorkGate::setTranscribing(bool transcribing)
{
    if (transcribing == _transcribing)
        return;
    _transcribing = transcribing;
    emit transcribingChanged(transcribing);
}

void WorkGate::setExporting(bool exporting)
{
    if (exporting == _exporting)
        return;
    _exporting = exporting;
    emit exportingChanged(exporting);
}

} // namespace quenlith::runs
