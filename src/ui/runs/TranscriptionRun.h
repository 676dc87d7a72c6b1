#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class QWidget;

namespace quenlith {
class BatchTimeEstimate;
class Records;
class TranscriptionService;
} // namespace quenlith
namespace quenlith::library {
class LibraryState;
}
namespace quenlith::review {
class TranscriptEditing;
}
namespace quenlith::status {
class PageStatus;
}

namespace quenlith::runs {

class SettingsChoice;
class WorkGate;

// From the Transcribe button to the service: the one-time default-language
// notice, the ticked files, the speech model (downloaded when missing), the
// engine, the speaker models when speakers are labelled automatically
// (downloaded when missing), the overwrite question, and the run over the ticked files in queue
// order, one after the other.
class TranscriptionRun : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TranscriptionService &service;
        library::LibraryState &library;
        review::TranscriptEditing &editing;
        WorkGate &gate;
        status::PageStatus &status;
        Records &records;
        SettingsChoice &settings;
    };
    TranscriptionRun(const Parts &parts, QWidget *anchor, QObject *parent = nullptr);

    // The remaining time of the running batch, for the status bar.
    BatchTimeEstimate &timeEstimate() const { return *_timeEstimate; }

    // Transcribe (the button, Ctrl+T): the notice, the checks and questions,
    // then the run over the ticked files.
    QCoro::Task<> start();
    // Ends the running batch: the current file is ended and not stored, the
    // files after it stay as they are.
    void stop();

    // The system locale's language when it is one of the thirteen, else "en".
    static QString deviceLanguageCode();

private:
    QCoro::Task<bool> _checkAndShowLanguageHint();
    QCoro::Task<bool> _showDefaultLanguageDialog();
    void _focusLanguageDropdown();
    QCoro::Task<bool> _ensureModelExists();
    QCoro::Task<> _transcribeSelectedFiles();
    void showNotice(const QString &text);
    QCoro::Task<std::optional<bool>> showDownloadSheet();
    // With Automatic speakers: the speaker models, through their sheet when missing.
    QCoro::Task<bool> ensureSpeakerModels();

    Parts _parts;
    QWidget *_anchor;
    BatchTimeEstimate *_timeEstimate;
};

} // namespace quenlith::runs
