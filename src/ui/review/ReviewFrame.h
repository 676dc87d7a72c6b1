#pragma once

#include "ReviewState.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace quenlith {
class CenteredNotice;
class LlamaService;
class Records;
class TranscriptionService;
} // namespace quenlith

namespace quenlith::status {
class FileActivity;
}

namespace quenlith::review {

class AiDrafts;
class AiTabContent;
class FindBar;
class ShownTextFinder;
class PlaybackController;
class ReviewTabs;
class ReviewTexts;
class TranscriptEditing;
class TranscriptFollower;
class TranscriptRowsModel;
class TranscriptRowsView;

// The open file in the review pane: its name, date, duration and language,
// the Transcript, Summary and Translation tabs with their actions, the
// settings-changed notice, and the tab's content (the transcript's rows, its
// plain text, an editor, or the placeholder). It redraws when something it
// shows of the open file changes, and only then.
class ReviewFrame : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        ReviewState &review;
        const ReviewTexts &texts;
        TranscriptEditing &editing;
        TranscriptFollower &follower;
        PlaybackController &playback;
        const TranscriptionService &service;
        const Records &records;
        const AiDrafts &drafts;
        const LlamaService &llama;
        const status::FileActivity &activity;
    };
    explicit ReviewFrame(const Parts &parts, QWidget *parent = nullptr);

    TranscriptRowsView *rows() const { return _rows; }
    QPlainTextEdit *editorView() const { return _editorView; }
    QLabel *title() const { return _title; }
    QLabel *subtitle() const { return _subtitle; }
    QToolButton *tab(ReviewTab tab) const;
    QToolButton *timestampsButton() const { return _timestamps; }
    QToolButton *editButton() const { return _edit; }
    QToolButton *copyButton() const { return _copy; }
    QToolButton *regenerateButton() const { return _regenerate; }
    AiTabContent *summaryContent() const { return _summary; }
    AiTabContent *translationContent() const { return _translation; }
    FindBar *findBar() const { return _findBar; }
    const ShownTextFinder &finder() const { return *_finder; }
    // Ctrl+F: the find bar over the shown text.
    void openFind();
    // What the content area shows: "rows", "plain", "editor", "placeholder", "summary", "translation".
    QString shownContent() const;

    // The subtitle's date: the transcript's own, else the file's modification time.
    static QString dateText(const QString &path, const std::optional<QString> &transcript);

signals:
    void regenerateRequested();
    // The person gave speaker `speaker` of the transcript of `path` the name `name`.
    void speakerRenamed(const QString &path, int speaker, const QString &name);

public slots:
    void refresh();

private:
    void rebuildContent();
    // The rows' words' times from the transcript's typed segments, and their
    // speakers when it is labelled.
    void labelRows(QList<TranscriptLine> &rows, const QString &path) const;
    // The rows' menu: renaming the speaker of the row at `at`.
    void showRowMenu(const QPoint &at);
    void askSpeakerName(const QString &path, int speaker, const QString &name);
    void switchTab(ReviewTab tab);
    // The open file is being transcribed: its text is not edited meanwhile.
    bool shownFileIsTranscribing() const;

    ReviewState &_review;
    const ReviewTexts &_texts;
    TranscriptEditing &_editing;
    const TranscriptionService &_service;
    const Records &_records;
    const AiDrafts &_drafts;
    QLabel *_title;
    QLabel *_subtitle;
    ReviewTabs *_tabs;
    QToolButton *_timestamps;
    QToolButton *_edit;
    QToolButton *_copy;
    QToolButton *_regenerate;
    QLabel *_notice;
    QStackedWidget *_content;
    TranscriptRowsModel *_rowsModel;
    TranscriptRowsView *_rows;
    QTextBrowser *_plain;
    QPlainTextEdit *_editorView;
    CenteredNotice *_placeholder;
    AiTabContent *_summary;
    AiTabContent *_translation;
    FindBar *_findBar;
    ShownTextFinder *_finder;
    QString _builtFor; // the file and text the rows were built from
    QString _language; // the transcription language last shown
};

} // namespace quenlith::review
