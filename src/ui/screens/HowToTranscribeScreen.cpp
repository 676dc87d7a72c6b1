/*
 * Builds the how-to screen on top of the shared information frame. A static table of icon, title
 * and text entries is turned, entry by entry, into card widgets stacked in the frame's body with a
 * fixed gap before each one. A final stretch holds the cards at the top.
 */
#include "HowToTranscribeScreen.h"

#include "ui/Theme.h"
#include "ui/widgets/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenlith {

namespace {

// Lays out one card: a square symbol tile pinned to the top, then a column with the title above
// the wrapped description. The column gets stretch factor 1, so it takes the width left beside the
// tile and the text wraps to it.
QFrame *stepCard(const QString &icon, const QString &title, const QString &text, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("stepCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(18);

    auto *tile = new SymbolLabel(icon, card);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFont(Theme::font(18));
    tile->setObjectName(QStringLiteral("stepTile"));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *titleLabel = new QLabel(title, card);
    // Sizes are given as a base value scaled by 0.75, so the title asks for 18 * 0.75 = 13.5 and
    // the description for 15 * 0.75 = 11.25.
    titleLabel->setFont(Theme::font(18 * 0.75, QFont::DemiBold));
    // The step text is HTML-escaped before it goes into the rich-text div, so quotes and angle
    // brackets in it show literally instead of being read as markup. The div only adds 160% line
    // height.
    auto *textLabel = new QLabel(QStringLiteral("<div style=\"line-height:160%;\">%1</div>").arg(text.toHtmlEscaped()), card);
    textLabel->setTextFormat(Qt::RichText);
    textLabel->setWordWrap(true);
    textLabel->setFont(Theme::font(15 * 0.75));
    column->addWidget(titleLabel);
    column->addWidget(textLabel);
    row->addLayout(column, 1);
    return card;
}

} // namespace

HowToTranscribeScreen::HowToTranscribeScreen(QWidget *parent)
    : InfoScreenFrame(QStringLiteral("How to Transcribe"), QStringLiteral("How to Transcribe with Quenlith"), parent)
{
    // Raw UTF-8 pointers let the table be a constant static array built once. Each field is turned
    // into a QString with fromUtf8 at use, which keeps the emoji icons and the quoted button names
    // intact.
    struct Step { const char *icon, *title, *text; };
    static const Step steps[] = {
        {"📤", "Add Media",
         "Drag and drop your video or audio files directly into the application window, or use the \"Add Folder\" / "
         "\"Add File\" buttons in the sidebar (Ctrl+Shift+O / Ctrl+O). Quenlith supports most popular formats, "
         "including MP4, MOV, MKV, MP3, M4A and WAV. The list is kept for the next start."},
        {"⚙️", "Configure Settings (Optional)",
         "Before starting, you can pick the transcription language with the language button and the quality on the "
         "toolbar, from Speed First (the tiny model, about 75 MB) through Balanced (base, the default) to Maximum "
         "Accuracy (large-v3, about 2.9 GB); its list says which are already on this computer. Each quality is a "
         "speech model, downloaded once on first use; larger ones are more accurate and slower."},
        {"▶️", "Start Transcription",
         "Tick the files you wish to process in the list and click the \"Transcribe\" button (Ctrl+T). Ticked files "
         "are processed one after the other; while they run, the button is \"Stop\", which ends the current file "
         "without storing it and leaves the rest as they are."},
        {"📊", "Track Progress",
         "Monitor the transcription status of each file in real-time. The app displays a progress bar and updated "
         "timestamps for each processing segment."},
        {"📄", "View & Export",
         "Once completed, click on the file name to open the formatted transcript. You can view the text with "
         "synchronized timestamps and export it for your notes or summaries."},
        {"⌨️", "Listen and Correct from the Keyboard",
         "While a transcript is open, even while you edit its text: Ctrl+Space plays and pauses, Alt+Left and "
         "Alt+Right skip 5 seconds back and forward, Alt+Up and Alt+Down change the speed in steps of 0.25 between "
         "0.5x and 2x (shown on the speed button)."},
        {"🛡️", "Privacy First",
         "Your media files are processed locally on this computer. No data is uploaded to external servers, ensuring "
         "your recordings and transcripts remain 100% private and secure."},
    };
    // Each card is preceded by 24 px of space, so the first card also sits 24 px below the heading
    // that the frame has already added to the body.
    for (const Step &step : steps) {
        body()->addSpacing(24);
        body()->addWidget(stepCard(QString::fromUtf8(step.icon), QString::fromUtf8(step.title),
                                   QString::fromUtf8(step.text), this));
    }
    // The closing stretch takes any extra height, so the cards stay packed under the heading
    // instead of spreading down the page.
    body()->addStretch(1);
}

} // namespace quenlith
