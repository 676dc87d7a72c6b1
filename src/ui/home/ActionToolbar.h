#pragma once

#include "ui/widgets/GlassContainer.h"

#include <QTimer>

class QComboBox;
class QLabel;
class QToolButton;

namespace quenlith {
class BreathingButton;
}

namespace quenlith::home {

class HomePageState;
class SettingsChoice;
class TranscriptionRun;

// The floating toolbar over the review pane: the transcription language, the
// speech-model quality, then Export, Translate, Summarize and Transcribe for
// the ticked files. It has no state of its own; every control is worked out
// from the page state and the services when they change.
class ActionToolbar : public GlassContainer {
    Q_OBJECT
public:
    ActionToolbar(HomePageState &state, SettingsChoice &settings, TranscriptionRun &run, QWidget *parent = nullptr);

    QToolButton *languageButton() const { return _language; }
    QComboBox *qualityMenu() const { return _quality; }
    QToolButton *exportButton() const { return _export; }
    QToolButton *translateButton() const { return _translate; }
    QToolButton *summarizeButton() const { return _summarize; }
    BreathingButton *transcribeButton() const { return _transcribe; }

signals:
    void exportRequested();
    void translateRequested();
    void summarizeRequested();

private:
    void refresh();
    void restyle();

    HomePageState &_state;
    QToolButton *_language;
    QComboBox *_quality;
    QLabel *_qualityArrow;
    QToolButton *_export;
    QToolButton *_translate;
    QToolButton *_summarize;
    BreathingButton *_transcribe;
    QTimer _spinner;
    int _angle = 0;
};

} // namespace quenlith::home
