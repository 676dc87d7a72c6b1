#pragma once

#include <QObject>

class QWidget;

namespace quenlith {
class TranscriptionService;
}

namespace quenlith::runs {
class WorkGate;
}

namespace quenlith::page {

// While a transcription runs, the window's title names the file and how far
// it is ("Quenlith — lesson.mp4 (42%)"), so the work shows in the task list.
class WindowTitleFollower : public QObject {
    Q_OBJECT
public:
    WindowTitleFollower(const TranscriptionService &service, const runs::WorkGate &gate, QWidget *page,
                        QObject *parent = nullptr);

    static QString titleFor(const TranscriptionService &service, bool transcribing);

private:
    void refresh();

    const TranscriptionService &_service;
    const runs::WorkGate &_gate;
    QWidget *_page;
};

} // namespace quenlith::page
