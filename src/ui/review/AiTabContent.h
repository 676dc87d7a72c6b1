#pragma once

#include "AiDrafts.h"

#include <QWidget>
#include <QString>
#include <optional>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace quenlith {
class CenteredNotice;
class LlamaService;
class TypingIndicator;
} // namespace quenlith

namespace quenlith::review {

class LlamaModelPanel;
class ReviewState;
class ReviewTexts;

// The content of the Summary or the Translation tab for the open file: its
// text (growing, with the blinking cursor, while it is being written, and the
// stage of a long run and a Cancel above it), the offer to write it, the
// panel that gets the Llama model, or a note that there is no transcript to
// work from. A run that gave no text leaves a line above what the tab shows
// saying why. A translation's time markers are links that seek the player.
class AiTabContent : public QWidget {
    Q_OBJECT
public:
    AiTabContent(AiKind kind, const ReviewState &review, const ReviewTexts &texts, const AiDrafts &drafts,
                 const LlamaService &llama, QWidget *parent = nullptr);

    // Shows what the tab holds for the open file, whose transcript is given
    // (none when it has none).
    void refresh(const std::optional<QString> &transcript);

    // "text", "offer", "model" or "empty".
    QString shown() const;
    QTextBrowser *textView() const { return _text; }
    QString shownText() const;
    QLabel *stageLine() const { return _stage; }
    QPushButton *cancelButton() const { return _cancel; }
    // Why the last run of this tab for the open file gave no text; hidden when there is nothing to say.
    QLabel *noticeLine() const { return _notice; }
    TypingIndicator *typingIndicator() const { return _typing; }
    QPushButton *offerButton() const { return _offerButton; }
    LlamaModelPanel *modelPanel() const { return _panel; }

    // A run of this tab found no model on the server: it offers the download.
    void offerModel(AiKind kind);

signals:
    void seekRequested(qint64 positionMs);
    // The offer's button: write this tab's text from the transcript.
    void writeRequested(review::AiKind kind, const QString &transcript);
    // Cancel beside the stage line.
    void cancelRequested(review::AiKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The running draft of the open file this tab shows, if any.
    std::optional<AiDraft> draft() const;
    void showText(const QString &text, const std::optional<AiDraft> &running);
    void showNotice();
    void renderAll(const QString &text);
    void append(const QString &more);
    void spaceLines(int fromBlock);
    void markTimes(int fromBlock);
    void placeTypingIndicator();
    void followEnd();
    void onDraftChanged(AiKind kind, const QString &path);
    void restyle();

    AiKind _kind;
    const ReviewState &_review;
    const ReviewTexts &_texts;
    const AiDrafts &_drafts;
    const LlamaService &_llama;
    QLabel *_notice;
    QStackedWidget *_pages;
    QWidget *_textPage;
    QWidget *_stageRow;
    QLabel *_stage;
    QPushButton *_cancel;
    QTextBrowser *_text;
    TypingIndicator *_typing;
    QWidget *_offer;
    QLabel *_offerIcon;
    QPushButton *_offerButton;
    QWidget *_model;
    LlamaModelPanel *_panel;
    CenteredNotice *_empty;
    QPropertyAnimation *_scroll;
    std::optional<QString> _transcript;
    std::optional<QString> _shownFor;   // the file the tab was last filled for
    QString _rendered;                  // the text in the view, for appending what a draft adds
    bool _wantsModelPanel = false;      // a run of this tab found no model
    bool _modelAvailable = false;
};

} // namespace quenlith::review
