#pragma once

#include "HomePageState.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace quenlith::home {

// Summarize and Translate of the action toolbar: every ticked file that is
// transcribed, one after the other, straight into the stores, with a spinner
// on each file's card while its turn runs. Results that already exist (maybe
// edited) are replaced only when the user says so.
class AiBatchRun : public QObject {
    Q_OBJECT
public:
    explicit AiBatchRun(HomePageState &state, QObject *parent = nullptr);

    QCoro::Task<> _startBatchSummarization();
    QCoro::Task<> _startBatchTranslation();

    // A file's transcript with its header; throws a Failure naming the file
    // when there is none.
    static QString _readTranscription(HomePageState &state, const QString &path);

private:
    QCoro::Task<> run(AiKind kind);
    // The files to run over after asking about those that already have a
    // result; none when the user cancelled.
    QCoro::Task<std::optional<QStringList>> withoutExisting(AiKind kind, QStringList ready, QString languageCode);

    HomePageState &_state;
};

} // namespace quenlith::home
