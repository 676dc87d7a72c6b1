#pragma once

#include "services/export/ExportTarget.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quenlith {

class CheckableExportCard;
class ExportButton;
class SaveLocationChoice;
class ToggleSwitch;

// What the export dialog closes with when the user presses Export.
struct ExportChoices {
    bool exportTranscript = true;
    bool exportSubtitles = false;
    bool exportSummary = false;
    bool exportTranslation = false;
    bool exportJson = false;
    bool webVtt = false;   // subtitles as WebVTT (.vtt) instead of SubRip (.srt)
    bool document = false; // the transcript as an OpenDocument text (.odt) instead of plain text
    QString transcriptFormat = QStringLiteral("txt");
    bool includeTimestamps = true;
    bool oneCuePerLine = false; // subtitles as one cue per time marker, not readable cues
    SaveLocation saveLocation = SaveLocation::same;
    QStringList files;
};

// The export dialog: which kinds of output (cards), whether text files keep
// their time markers, and where the files go. Export is enabled only when
// what is ticked can be made; its tooltip says why not. Closing asks its
// overlay to close: finished(true) after Export, finished(false) after Cancel.
class ExportDialog : public QWidget {
    Q_OBJECT
public:
    // What the dialog is told about the files it exports.
    struct Facts {
        QStringList files;
        bool anySummary = false;     // some file has a non-empty summary
        bool anyTranslation = false; // some file has a non-empty translation in the current language
        bool includeTimestamps = true;
    };

    explicit ExportDialog(Facts facts, QWidget *parent = nullptr);

    ExportChoices choices() const { return _choices; }

    enum class Card { transcript, subtitles, summary, translation, json };
    CheckableExportCard *card(Card card) const;
    ToggleSwitch *timestampSwitch() const { return _timestamps; }
    QWidget *timestampRow() const { return _timestampRow; }
    ToggleSwitch *oneCuePerLineSwitch() const { return _onePerLine; }
    QWidget *cueRow() const { return _cueRow; }
    ToggleSwitch *webVttSwitch() const { return _webVtt; }
    ToggleSwitch *documentSwitch() const { return _document; }
    QWidget *documentRow() const { return _documentRow; }
    QWidget *webVttRow() const { return _webVttRow; }
    SaveLocationChoice *sameFolderChoice() const { return _same; }
    SaveLocationChoice *customFolderChoice() const { return _custom; }
    ExportButton *exportButton() const { return _export; }
    QPushButton *cancelButton() const { return _cancel; }
    QLabel *headline() const { return _headline; }

signals:
    void finished(bool exported);

private:
    void refresh();
    void restyle();
    QWidget *sectionTitle(const QString &text);
    void buildSwitchRow(QWidget *row, ToggleSwitch *toggle, const QString &name, const QString &title,
                        const QString &subtitle);

    Facts _facts;
    ExportChoices _choices;
    QLabel *_headline;
    QLabel *_symbol = nullptr;
    CheckableExportCard *_transcript;
    CheckableExportCard *_subtitles;
    CheckableExportCard *_summary;
    CheckableExportCard *_translation;
    CheckableExportCard *_json;
    QWidget *_timestampRow;
    ToggleSwitch *_timestamps;
    QWidget *_cueRow;
    ToggleSwitch *_onePerLine;
    QWidget *_webVttRow;
    ToggleSwitch *_webVtt;
    QWidget *_documentRow;
    ToggleSwitch *_document;
    SaveLocationChoice *_same;
    SaveLocationChoice *_custom;
    QPushButton *_cancel;
    ExportButton *_export;
};

} // namespace quenlith
