/*
 * Shows the open file's transcript as plain text inside a card, or a placeholder when no file is
 * open, and refreshes whenever the page state emits reviewChanged. The card's buttons work only
 * through shared state: the timestamp toggle flips a flag and emits reviewChanged, and Close
 * Preview releases playback, clears the viewed settings and deselects the file. The transcript is
 * read synchronously through TranscriptEditing and formatted by TranscriptView, with or without
 * timestamps.
 */
#include "PlainReviewPane.h"

#include "CenteredNotice.h"
#include "HomePageState.h"
#include "ui/review/PlaybackCache.h"
#include "ui/review/TranscriptEditing.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quenlith::home {

PlainReviewPane::PlainReviewPane(HomePageState &state, QWidget *parent)
    : QWidget(parent), _state(state), _toolbarSlot(new QWidget(this)), _card(new QWidget(this)), _name(new QLabel(_card)),
      _notice(new QLabel(QStringLiteral("ℹ️  Settings changed, click Transcribe to update"), _card)),
      _text(new QTextBrowser(_card)), _missing(new QLabel(_card)),
      _placeholder(new CenteredNotice(Icons::Glyph::File, QStringLiteral("The converted text will be displayed here"), {}, this))
{
    setObjectName(QStringLiteral("plainReviewPane"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 24);
    // The slot has a fixed height and an empty horizontal layout with no margins. A toolbar placed
    // into it through toolbarSlot() therefore does not shift the card below.
    _toolbarSlot->setFixedHeight(68);
    new QHBoxLayout(_toolbarSlot);
    _toolbarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_toolbarSlot);

    auto *cardColumn = new QVBoxLayout(_card);
    auto *header = new QHBoxLayout;
    auto *toggle = new QPushButton(QStringLiteral("Toggle Timestamps"), _card);
    auto *close = new QPushButton(QStringLiteral("Close Preview"), _card);
    header->addWidget(new QLabel(QStringLiteral("📄"), _card));
    header->addWidget(_name, 1);
    header->addWidget(toggle);
    header->addWidget(close);
    cardColumn->addLayout(header);
    cardColumn->addWidget(_notice);
    _text->setMaximumHeight(500);
    _text->setObjectName(QStringLiteral("plainPreviewText"));
    cardColumn->addWidget(_text);
    _missing->setWordWrap(true);
    _missing->setText(QStringLiteral("<b>Transcription not available</b><br>This file has not been transcribed yet. "
                                     "Click \"Transcribe\" to start."));
    cardColumn->addWidget(_missing);
    column->addWidget(_card);
    column->addWidget(_placeholder, 1);
    column->addStretch(0);

    connect(toggle, &QPushButton::clicked, this, [this] {
        // The flag is stored only in the page state, and emitting reviewChanged is what makes
        // refresh redraw the text with the new setting.
        _state._showTimestamps = !_state._showTimestamps;
        emit _state.reviewChanged();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        // Deselection comes last, after the viewed language, the viewed model and the
        // settings-changed flag are cleared. Anything that reacts to the new selection therefore
        // finds them already reset.
        _state.releasePlayer();
        review::PlaybackCache::_cleanupTempMkvAudio(_state);
        _state._viewedLanguage.reset();
        _state._viewedModel.reset();
        _state._settingsChanged = false;
        _state.setSelectedFile(std::nullopt);
    });
    connect(&state, &HomePageState::reviewChanged, this, &PlainReviewPane::refresh);
    refresh();
}

void PlainReviewPane::refresh()
{
    // With no file open, only the placeholder is shown and nothing else is updated. The card keeps
    // its old name and text until a file is opened again.
    const bool open = _state._selectedFilePath.has_value();
    _card->setVisible(open);
    _placeholder->setVisible(!open);
    if (!open)
        return;
    _name->setText(QStringLiteral("<b>%1</b>").arg(QFileInfo(*_state._selectedFilePath).fileName().toHtmlEscaped()));
    _notice->setVisible(_state._settingsChanged);
    // An empty result means there is no transcript; the text view is then hidden and the "not
    // available" message shown instead.
    const std::optional<QString> transcript = review::TranscriptEditing::_getTranscriptionSync(_state, *_state._selectedFilePath);
    _text->setVisible(transcript.has_value());
    _missing->setVisible(!transcript);
    if (transcript)
        _text->setPlainText(TranscriptView::_processTranscriptionText(*transcript, _state._showTimestamps));
}

} // namespace quenlith::home
