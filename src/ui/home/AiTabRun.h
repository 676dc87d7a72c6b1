#pragma once

#include "HomePageState.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace quenlith::home {

// The runs of the Summary and Translation tabs for the shown file. The text
// grows in the tab as the local AI server writes it; selecting another file
// lets the tab follow the selection while the run goes on in its own draft,
// and the result is stored under the file whose transcript was used.
class AiTabRun : public QObject {
    Q_OBJECT
public:
    explicit AiTabRun(HomePageState &state, QObject *parent = nullptr);

    QCoro::Task<> _generateSummary(QString transcript);
    QCoro::Task<> _translateTranscript(QString transcript);
    // The Summary tab's Regenerate: the shown file's transcript summarised again.
    QCoro::Task<> regenerateSummary();

    // Runs that have not ended yet, also those whose page has gone (a run
    // ends soon after its page: the service goes with it).
    static int runsInFlight();

signals:
    // A run found no model on the server: its tab offers the download.
    void modelMissing(AiKind kind);

private:
    QCoro::Task<> run(AiKind kind, QString transcript);

    HomePageState &_state;
    QString _language; // the transcription language the Translation tab was last shown in
};

} // namespace quenlith::home
