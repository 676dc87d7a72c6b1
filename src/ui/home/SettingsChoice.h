#pragma once

#include "core/SpeechModel.h"

#include <QCoro/QCoroTask>
#include <QObject>

class QWidget;

namespace quenlith::home {

class HomePageState;

// The transcription language and the speech model chosen on the toolbar.
// A choice made while a transcription runs is shown at once and applied when
// the run ends, so nothing a running transcription relies on changes under it.
class SettingsChoice : public QObject {
    Q_OBJECT
public:
    SettingsChoice(HomePageState &state, QWidget *anchor, QObject *parent = nullptr);

    void _showLanguageSelectionDialog();
    QCoro::Task<> _changeLanguage(QString code);
    QCoro::Task<> _changeModel(SpeechModel model);
    void _checkSettingsChanged();
    // Applies a language chosen during the run that just ended.
    void applyPendingLanguage();

    static QString _getLanguageInfo(const QString &code);
    static QString _getModelDisplayName(SpeechModel model);

private:
    bool shownFileIsCompleted() const;
    void remember(const QString &code);

    HomePageState &_state;
    QWidget *_anchor;
};

} // namespace quenlith::home
