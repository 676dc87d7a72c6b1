#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace quenlith::home {
class HomePageState;
class CenteredNotice;
struct PageActions;
} // namespace quenlith::home

namespace quenlith::review {

class AiTabContent;
class TranscriptEditing;
class TranscriptFollower;
class TranscriptRowsModel;
class TranscriptRowsView;

// The open file in the review pane: its name, date, duration and language,
// the Transcript, Summary and Translation tabs with their actions, the
// settings-changed notice, and the tab's content (the transcript's rows, its
// plain text, an editor, or the placeholder).
class ReviewFrame : public QWidget {
    Q_OBJECT
public:
    ReviewFrame(home::HomePageState &state, home::PageActions &actions, QWidget *parent = nullptr);

    TranscriptRowsView *rows() const { return _rows; }
    QPlainTextEdit *editorView() const { return _editorView; }
    QLabel *title() const { return _title; }
    QLabel *subtitle() const { return _subtitle; }
    QToolButton *tab(const QString &key) const;
    QToolButton *timestampsButton() const { return _timestamps; }
    QToolButton *editButton() const { return _edit; }
    QToolButton *copyButton() const { return _copy; }
    QToolButton *regenerateButton() const { return _regenerate; }
    AiTabContent *summaryContent() const { return _summary; }
    AiTabContent *translationContent() const { return _translation; }
    // What the content area shows: "rows", "plain", "editor", "placeholder", "summary", "translation".
    QString shownContent() const;

    // The subtitle's date: the transcript's own, else the file's modification time.
    static QString dateText(home::HomePageState &state, const QString &path, const std::optional<QString> &transcript);

public slots:
    void refresh();

private:
    void rebuildContent();
    void switchTab(const QString &key);

    home::HomePageState &_state;
    TranscriptEditing &_editing;
    QLabel *_title;
    QLabel *_subtitle;
    QList<QToolButton *> _tabs;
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
    home::CenteredNotice *_placeholder;
    AiTabContent *_summary;
    AiTabContent *_translation;
    QString _builtFor; // the file and text the rows were built from
};

} // namespace quenlith::review
