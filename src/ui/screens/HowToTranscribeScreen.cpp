#include "HowToTranscribeScreen.h"

#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quenlith {

namespace {

QFrame *stepCard(const QString &icon, const QString &title, const QString &text, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("stepCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(18);

    auto *tile = new QLabel(icon, card);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFont(Theme::font(18));
    tile->setObjectName(QStringLiteral("stepTile"));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setFont(Theme::font(18 * 0.75, QFont::DemiBold));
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
    struct Step { const char *icon, *title, *text; };
    static const Step steps[] = {
        {"📤", "Add Media",
         "Drag and drop your video or audio files directly into the application window, or use the \"Select Folder\" / "
         "\"Select File\" buttons in the sidebar. Quenlith supports most popular formats, including MP4, MOV, MP3, and WAV."},
        {"⚙️", "Configure Settings (Optional)",
         "Before starting, you can select your preferred Whisper Model (Tiny to Large) and the Target Language from the "
         "top menu. For the best results with multilingual content, we recommend using the \"Auto-detect\" setting."},
        {"▶️", "Start Transcription",
         "Select the files you wish to process from the list and click the \"Transcribe\" button. You can add multiple "
         "files to the queue, and they will be processed sequentially."},
        {"📊", "Track Progress",
         "Monitor the transcription status of each file in real-time. The app displays a progress bar and updated "
         "timestamps for each processing segment."},
        {"📄", "View & Export",
         "Once completed, click on the file name to open the formatted transcript. You can view the text with "
         "synchronized timestamps and export it for your notes or summaries."},
        {"🛡️", "Privacy First",
         "Your media files are processed locally on your Mac. No data is uploaded to external servers, ensuring your "
         "recordings and transcripts remain 100% private and secure."},
    };
    for (const Step &step : steps) {
        body()->addSpacing(24);
        body()->addWidget(stepCard(QString::fromUtf8(step.icon), QString::fromUtf8(step.title),
                                   QString::fromUtf8(step.text), this));
    }
    body()->addStretch(1);
}

} // namespace quenlith
