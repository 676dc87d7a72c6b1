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

    // The tab's Cancel: stops the file's run, if one goes on. Nothing is
    // stored; the tab shows the earlier text again.
    void cancel(AiKind kind, const QString &path);

    // What became of the last run of a file's tab that gave no text (failed
    // or cancelled), for the tab to say; empty when there is nothing to say.
    // It stays until the next run of that tab starts.
    struct Notice {
        QString text;
        bool failed = false; // else cancelled
    };
    Notice notice(AiKind kind, const QString &path, const QString &languageCode) const;

signals:
    // A run found no model on the server: its tab offers the download.
    void modelMissing(AiKind kind);

private:
    QCoro::Task<> run(AiKind kind, QString transcript);
    Notice endedWithoutText(AiKind kind, const QString &path, const QString &languageCode, bool cancelled) const;

    HomePageState &_state;
    QString _language; // the transcription language the Translation tab was last shown in
    QHash<QString, Notice> _notices; // by noticeKey()
};

} // namespace quenlith::home
