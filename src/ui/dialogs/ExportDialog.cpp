#include "ExportDialog.h"

#include "ui/widgets/FittingScrollArea.h"

#include "CheckableExportCard.h"
#include "DialogPanel.h"
#include "ExportButton.h"
#include "SaveLocationChoice.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenlith {

ExportDialog::ExportDialog(Facts facts, QWidget *parent)
    : QWidget(parent), _facts(std::move(facts)), _headline(new QLabel(QStringLiteral("Export Project"), this)),
      _transcript(new CheckableExportCard(QStringLiteral("Transcript"), Icons::Glyph::Document, this)),
      _subtitles(new CheckableExportCard(QStringLiteral("Subtitles"), Icons::Glyph::Subtitles, this)),
      _summary(new CheckableExportCard(QStringLiteral("Summary"), Icons::Glyph::Sparkle, this)),
      _translation(new CheckableExportCard(QStringLiteral("Translation"), Icons::Glyph::Translate, this)),
      _json(new CheckableExportCard(QStringLiteral("JSON"), Icons::Glyph::Document, this)),
      _timestampRow(new QWidget(this)), _timestamps(new ToggleSwitch(QStringLiteral("Include Timestamps"), this)),
      _cueRow(new QWidget(this)), _onePerLine(new ToggleSwitch(QStringLiteral("One Cue per Time Marker"), this)),
      _webVttRow(new QWidget(this)), _webVtt(new ToggleSwitch(QStringLiteral("WebVTT for the Web"), this)),
      _documentRow(new QWidget(this)), _document(new ToggleSwitch(QStringLiteral("As a Document"), this)),
      _cancel(new QPushButton(QStringLiteral("Cancel"), this)), _export(new ExportButton(this))
{
    const bool several = _facts.files.size() > 1;
    _same = new SaveLocationChoice(QStringLiteral("Same folder as media"),
                                   several ? QStringLiteral("Save next to each video file")
                                           : QStringLiteral("Save next to the video file"),
                                   Icons::Glyph::File, this);
    _custom = new SaveLocationChoice(QStringLiteral("Single custom folder"),
                                     several ? QStringLiteral("Choose one folder for all files")
                                             : QStringLiteral("Choose a folder to save the file"),
                                     Icons::Glyph::Folder, this);
    _choices.files = _facts.files;
    _choices.includeTimestamps = _facts.includeTimestamps;

    setObjectName(QStringLiteral("exportDialog"));
    setAccessibleName(QStringLiteral("Export Project"));
    setMinimumWidth(640);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(this);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 24, 28, 22);
    column->setSpacing(10);

    // Header: a symbol, "Export Project" and what is exported.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *symbol = new QLabel(panel);
    symbol->setFixedSize(44, 44);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setObjectName(QStringLiteral("exportSymbol"));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _headline->setFont(Theme::font(15, QFont::Bold));
    auto *what = new QLabel(several ? QStringLiteral("Export %1 files").arg(_facts.files.size())
                                    : QStringLiteral("Exporting %1").arg(QFileInfo(_facts.files.value(0)).fileName()),
                            panel);
    what->setObjectName(QStringLiteral("exportWhat"));
    what->setProperty("muted", true);
    what->setFont(Theme::font(10));
    titles->addWidget(_headline);
    titles->addWidget(what);
    header->addWidget(symbol);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(6);

    // The choices scroll on a screen too low for them; header and buttons stay.
    auto *choicesHost = new QWidget(panel);
    auto *choices = new QVBoxLayout(choicesHost);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(10);
    choices->addWidget(sectionTitle(QStringLiteral("Export Types")));
    auto *cards = new QGridLayout;
    cards->setSpacing(10);
    cards->addWidget(_transcript, 0, 0);
    cards->addWidget(_subtitles, 0, 1);
    cards->addWidget(_summary, 1, 0);
    cards->addWidget(_translation, 1, 1);
    cards->addWidget(_json, 2, 0);
    choices->addLayout(cards);

    // "Include Timestamps", while a text kind is ticked; the cue layout while subtitles are.
    buildSwitchRow(_timestampRow, _timestamps, QStringLiteral("timestampRow"), QStringLiteral("Include Timestamps"),
                   QStringLiteral("Add [HH:MM:SS] time markers to the exported file."));
    choices->addWidget(_timestampRow);
    buildSwitchRow(_documentRow, _document, QStringLiteral("documentRow"), QStringLiteral("As a Document"),
                   QStringLiteral("Write the transcript as an .odt document for word processors instead of .txt."));
    choices->addWidget(_documentRow);
    buildSwitchRow(_cueRow, _onePerLine, QStringLiteral("cueRow"), QStringLiteral("One Cue per Time Marker"),
                   QStringLiteral("Keep each transcript line as one subtitle, however long."));
    choices->addWidget(_cueRow);
    buildSwitchRow(_webVttRow, _webVtt, QStringLiteral("webVttRow"), QStringLiteral("WebVTT for the Web"),
                   QStringLiteral("Write .vtt subtitles, which browsers play, instead of .srt."));
    choices->addWidget(_webVttRow);

    choices->addSpacing(4);
    choices->addWidget(sectionTitle(QStringLiteral("Save Location")));
    auto *locations = new QHBoxLayout;
    locations->setSpacing(10);
    locations->addWidget(_same);
    locations->addWidget(_custom);
    choices->addLayout(locations);

    column->addWidget(new FittingScrollArea(choicesHost, panel), 1);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel->setObjectName(QStringLiteral("textButton"));
    _cancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(_cancel);
    buttons->addWidget(_export);
    column->addLayout(buttons);

    _transcript->setChecked(_choices.exportTranscript);
    _subtitles->setToolTip(_facts.anyTranslation ? QStringLiteral("Will export SRT for original transcript and translation")
                                                 : QStringLiteral("Will export SRT for original transcript"));
    _summary->setSubtitle(QStringLiteral(".txt format"));
    _json->setSubtitle(QStringLiteral(".json · segments with their times"));
    _json->setToolTip(QStringLiteral("For your own scripts: file name, language, duration and the segments with their "
                                     "start and end in seconds; with the summary and translation when those are ticked"));
    _summary->setEnabled(_facts.anySummary);
    _translation->setSubtitle(_facts.anyTranslation ? QStringLiteral("Select language")
                                                    : QStringLiteral("Generate translation first"));
    _timestamps->setChecked(_choices.includeTimestamps);
    _same->setChecked(true);

    _transcript->setColorRole(&Theme::Palette::accent);
    _subtitles->setColorRole(&Theme::Palette::info);
    _summary->setColorRole(&Theme::Palette::purple);
    _translation->setColorRole(&Theme::Palette::teal);
    _json->setColorRole(&Theme::Palette::success);
    _symbol = symbol;
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &ExportDialog::restyle);
    restyle();

    for (CheckableExportCard *card : {_transcript, _subtitles, _summary, _translation, _json})
        connect(card, &QAbstractButton::toggled, this, &ExportDialog::refresh);
    connect(_webVtt, &QAbstractButton::toggled, this, [this](bool on) {
        _choices.webVtt = on;
        refresh();
    });
    connect(_document, &QAbstractButton::toggled, this, [this](bool on) {
        _choices.document = on;
        refresh();
    });
    connect(_timestamps, &QAbstractButton::toggled, this, [this](bool on) { _choices.includeTimestamps = on; });
    connect(_onePerLine, &QAbstractButton::toggled, this, [this](bool on) { _choices.oneCuePerLine = on; });
    connect(_custom, &QAbstractButton::toggled, this, [this](bool on) {
        _choices.saveLocation = on ? SaveLocation::custom : SaveLocation::same;
    });
    connect(_cancel, &QPushButton::clicked, this, [this] { emit finished(false); });
    connect(_export, &ExportButton::activated, this, [this] { emit finished(true); });
    refresh();
}

void ExportDialog::restyle()
{
    const Theme::Palette &p = Theme::palette();
    QPixmap mark(QSize(44, 44) * 2);
    mark.setDevicePixelRatio(2);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tile = p.accent;
    tile.setAlphaF(p.dark ? 0.25f : 0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, 44, 44), 12, 12);
    Icons::paint(painter, Icons::Glyph::Download, QRectF(11, 11, 22, 22), p.accent);
    painter.end();
    _symbol->setPixmap(mark);
    for (QWidget *row : {_timestampRow, _documentRow, _cueRow, _webVttRow})
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                               .arg(row->objectName(), p.cardFill.name(), Theme::cssColor(p.cardBorder)));
}

void ExportDialog::buildSwitchRow(QWidget *row, ToggleSwitch *toggle, const QString &name, const QString &title,
                                  const QString &subtitle)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setFont(Theme::font(10, QFont::DemiBold));
    auto *subtitleLabel = new QLabel(subtitle, row);
    subtitleLabel->setProperty("muted", true);
    subtitleLabel->setFont(Theme::font(9));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    layout->addWidget(toggle);
    toggle->setParent(row);
    toggle->setAccessibleDescription(subtitle);
    row->setObjectName(name);
    row->setAttribute(Qt::WA_StyledBackground);
}

QWidget *ExportDialog::sectionTitle(const QString &text)
{
    auto *label = new QLabel(text.toUpper(), this);
    label->setAccessibleName(text);
    label->setFont(Theme::font(8.5, QFont::Bold));
    label->setProperty("muted", true);
    return label;
}

CheckableExportCard *ExportDialog::card(Card which) const
{
    switch (which) {
    case Card::transcript:
        return _transcript;
    case Card::subtitles:
        return _subtitles;
    case Card::summary:
        return _summary;
    case Card::translation:
        return _translation;
    case Card::json:
        return _json;
    }
    return nullptr;
}

void ExportDialog::refresh()
{
    _choices.exportTranscript = _transcript->isChecked();
    _choices.exportSubtitles = _subtitles->isChecked();
    _choices.exportSummary = _summary->isChecked() && _summary->isEnabled();
    _choices.exportTranslation = _translation->isChecked();
    _choices.exportJson = _json->isChecked();
    _timestampRow->setVisible(_choices.exportTranscript || _choices.exportTranslation);
    _cueRow->setVisible(_choices.exportSubtitles);
    _webVttRow->setVisible(_choices.exportSubtitles);
    _documentRow->setVisible(_choices.exportTranscript);
    _transcript->setSubtitle(_choices.document ? QStringLiteral(".odt format") : QStringLiteral(".txt format"));
    const QString format = _choices.webVtt ? QStringLiteral(".vtt format") : QStringLiteral(".srt format");
    _subtitles->setSubtitle(_facts.anyTranslation ? format + QStringLiteral(" (Original + Translation)") : format);

    const bool anyTicked = _choices.exportTranscript || _choices.exportSubtitles || _choices.exportSummary ||
                           _choices.exportTranslation || _choices.exportJson;
    QString reason;
    if (!anyTicked)
        reason = QStringLiteral("Please select at least one export type");
    if (_choices.exportSummary && !_facts.anySummary)
        reason = QStringLiteral("No summaries available for selected files");
    if (_choices.exportTranslation && !_facts.anyTranslation)
        reason = QStringLiteral("No translations available for selected files. Generate translations first.");
    _export->setEnabled(reason.isEmpty());
    _export->setToolTip(reason);
    _export->setAccessibleDescription(reason);
}

} // namespace quenlith
