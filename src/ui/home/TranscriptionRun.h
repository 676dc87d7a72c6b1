#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class QWidget;

namespace quenlith::home {

class HomePageState;
class SettingsChoice;

// From the Transcribe button to the service: the one-time default-language
// notice, the ticked files, the speech model (downloaded when missing), the
// engine, the overwrite question, and the run over the ticked files in queue
// order, one after the other.
class TranscriptionRun : public QObject {
    Q_OBJECT
public:
    TranscriptionRun(HomePageState &state, SettingsChoice &settings, QWidget *anchor, QObject *parent = nullptr);

    QCoro::Task<> _startTranscription();
    QCoro::Task<bool> _checkAndShowLanguageHint();
    QCoro::Task<bool> _showDefaultLanguageDialog();
    void _focusLanguageDropdown();
    QCoro::Task<bool> _ensureModelExists();
    QCoro::Task<> _transcribeSelectedFiles();

    // The system locale's language when it is one of the thirteen, else "en".
    static QString deviceLanguageCode();

private:
    void showNotice(const QString &text);
    QCoro::Task<std::optional<bool>> showDownloadSheet();

    HomePageState &_state;
    SettingsChoice &_settings;
    QWidget *_anchor;
};

} // namespace quenlith::home
