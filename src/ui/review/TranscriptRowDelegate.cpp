#include "TranscriptRowDelegate.h"

#include "TranscriptRowsView.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QPainter>
#include <QTextLayout>

namespace quenlith::review {

namespace {

const QFont &bodyFont(bool bold)
{
    static const QFont normal = Theme::font(11.5);
    static const QFont strong = Theme::font(11.5, QFont::DemiBold);
    return bold ? strong : normal;
}

const QFont &chipFont()
{
    static const QFont font = [] {
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(9.5);
        return mono;
    }();
    return font;
}

constexpr int kTextGap = 12;
constexpr int kLabelHeight = 18;

const QFont &labelFont()
{
    static const QFont font = Theme::font(9.5, QFont::DemiBold);
    return font;
}

// One colour per speaker number, told apart in both appearances.
QColor speakerColour(int speaker, bool dark)
{
    static const QColor light[] = {QColor(0x1d4ed8), QColor(0xb45309), QColor(0x047857), QColor(0xbe185d),
                                   QColor(0x6d28d9), QColor(0x0e7490), QColor(0xa16207), QColor(0x4d7c0f)};
    static const QColor night[] = {QColor(0x93c5fd), QColor(0xfcd34d), QColor(0x6ee7b7), QColor(0xf9a8d4),
                                   QColor(0xc4b5fd), QColor(0x67e8f9), QColor(0xfde047), QColor(0xbef264)};
    const int at = ((speaker % 8) + 8) % 8;
    return dark ? night[at] : light[at];
}
constexpr int kPadding = 8;
constexpr double kLineHeight = 1.6;

QRect textBox(const QRect &row)
{
    return QRect(row.left() + TranscriptRowDelegate::kChipWidth + kTextGap + kPadding, row.top() + kPadding,
                 row.width() - TranscriptRowDelegate::kChipWidth - kTextGap - 3 * kPadding,
                 row.height() - 2 * kPadding - TranscriptRowDelegate::kRowSpacing);
}

// The row's text broken into lines as the bold (highlighted) text breaks:
// the regular text, narrower, keeps the same lines, so a row is as tall as
// its text in both weights and highlighting moves no word. Between words
// where it can; unmarked lines joined to the row keep their own lines.
struct RowLine {
    QString text;
    qsizetype start = 0; // where it begins in the row's text
};

QList<RowLine> rowLines(const QString &text, int width)
{
    const QString content = QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(content, bodyFont(true));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<RowLine> lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(40, width));
        QString part = content.mid(line.textStart(), line.textLength());
        while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
            part.chop(1);
        lines.append({part, line.textStart()});
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(RowLine{});
    return lines;
}

} // namespace

TranscriptRowDelegate::TranscriptRowDelegate(TranscriptRowsView &view, QObject *parent)
    : QStyledItemDelegate(parent), _view(view)
{
}

int TranscriptRowDelegate::textHeight(const QString &text, int width, bool bold) const
{
    if (width != _cachedWidth) {
        _heights.clear();
        _cachedWidth = width;
    }
    const QString key = bold ? QStringLiteral("b") + text : text;
    if (const auto found = _heights.constFind(key); found != _heights.cend())
        return *found;
    const QFontMetrics metrics(bodyFont(bold));
    const int height = int(rowLines(text, width).size() * metrics.height() * kLineHeight);
    if (_heights.size() > 50000)
        _heights.clear();
    _heights.insert(key, height);
    return height;
}

QSize TranscriptRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = _view.viewport()->width();
    const QRect probe = textBox(QRect(0, 0, width, 100));
    // Sized bold, so the highlight never changes a row's height.
    const int text = textHeight(index.data(Qt::DisplayRole).toString(), probe.width(), true);
    // A row with a speaker has its name over the text.
    const int label = index.data(TranscriptRowsModel::SpeakerRole).toString().isEmpty() ? 0 : kLabelHeight;
    return {width, std::max(text + label, 28) + 2 * kPadding + kRowSpacing};
}

std::optional<qsizetype> TranscriptRowDelegate::characterAt(const QRect &rect, const QModelIndex &index,
                                                           const QPoint &point) const
{
    QRect text = textBox(rect);
    if (!index.data(TranscriptRowsModel::SpeakerRole).toString().isEmpty())
        text.setTop(text.top() + kLabelHeight);
    if (point.x() < text.left() || point.y() < text.top())
        return std::nullopt;
    const bool highlighted = index.data(TranscriptRowsModel::HighlightRole).toBool();
    const QFontMetrics metrics(bodyFont(highlighted));
    const qreal step = metrics.height() * kLineHeight;
    const QList<RowLine> lines = rowLines(index.data(Qt::DisplayRole).toString(), text.width());
    const qsizetype number = qsizetype((point.y() - text.top()) / step);
    if (number >= lines.size())
        return std::nullopt;
    const RowLine &line = lines[number];
    const qreal x = point.x() - text.left();
    for (qsizetype i = 0; i < line.text.size(); ++i)
        if (metrics.horizontalAdvance(line.text.left(i + 1)) > x)
            return line.start + i;
    return std::nullopt;
}

void TranscriptRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme::Palette &p = Theme::palette();
    // The accent itself is too dark for text on the dark ground.
    const QColor accentText = p.dark ? p.accentHover : p.accent;
    const bool highlighted = index.data(TranscriptRowsModel::HighlightRole).toBool();
    const bool hovered = _view.hoveredRow() == index.row();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect body = row.adjusted(0, 0, 0, -kRowSpacing);
    if (highlighted) {
        QColor ground = p.accent;
        ground.setAlphaF(p.dark ? 0.16f : 0.08f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(QRectF(body).adjusted(kTextGap + kChipWidth - 4, 0, 0, 0), 10, 10);
    }

    // The time chip; lines before the first marker have none.
    const QString chipText = index.data(TranscriptRowsModel::ChipRole).toString();
    if (!chipText.isEmpty()) {
        const QRectF chip(row.left(), row.top() + kPadding - 2, kChipWidth, 28);
        QColor chipFill = p.accent;
        chipFill.setAlphaF(highlighted ? 0.22f : hovered ? 0.14f : 0.08f);
        painter->setBrush(chipFill);
        painter->setPen(highlighted ? QPen(p.accent, 1.2) : Qt::NoPen);
        painter->drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        Icons::paint(*painter, Icons::Glyph::Play, QRectF(chip.left() + 9, chip.center().y() - 5, 10, 10), accentText);
        painter->setFont(chipFont());
        painter->setPen(accentText);
        painter->drawText(chip.adjusted(22, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, chipText);
    }

    // The speaker's name over the text, in the speaker's colour.
    QRect text = textBox(row);
    const QString speaker = index.data(TranscriptRowsModel::SpeakerRole).toString();
    if (!speaker.isEmpty()) {
        painter->setFont(labelFont());
        painter->setPen(speakerColour(index.data(TranscriptRowsModel::SpeakerNumberRole).toInt(), p.dark));
        const QString shown = QFontMetrics(labelFont()).elidedText(speaker, Qt::ElideRight, text.width());
        painter->drawText(QRect(text.left(), text.top(), text.width(), kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        text.setTop(text.top() + kLabelHeight);
    }

    // The text, with the row's line height.
    painter->setFont(bodyFont(highlighted));
    painter->setPen(highlighted ? accentText : p.text);
    const QFontMetrics metrics(bodyFont(highlighted));
    const qreal step = metrics.height() * kLineHeight;
    // Line by line, so the line height is kept.
    const QVariantList matches = index.data(TranscriptRowsModel::MatchesRole).toList();
    const int current = index.data(TranscriptRowsModel::CurrentMatchRole).toInt();
    const QVariant spoken = index.data(TranscriptRowsModel::SpokenWordRole);
    qreal y = text.top();
    for (const RowLine &line : rowLines(index.data(Qt::DisplayRole).toString(), text.width())) {
        // The find bar's matches behind the words, the current one stronger.
        for (const QVariant &value : matches) {
            const QPoint match = value.toPoint();
            const qsizetype from = std::max<qsizetype>(match.x(), line.start);
            const qsizetype to = std::min<qsizetype>(match.x() + match.y(), line.start + line.text.size());
            if (from >= to)
                continue;
            const qreal left = metrics.horizontalAdvance(line.text.left(from - line.start));
            const qreal width = metrics.horizontalAdvance(line.text.mid(from - line.start, to - from));
            painter->fillRect(QRectF(text.left() + left, y + (step - metrics.height()) / 2, width, metrics.height()),
                              Theme::findMark(match.x() == current));
        }
        // The word being said, marked under the text.
        if (spoken.isValid()) {
            const QPoint word = spoken.toPoint();
            const qsizetype from = std::max<qsizetype>(word.x(), line.start);
            const qsizetype to = std::min<qsizetype>(word.x() + word.y(), line.start + line.text.size());
            if (from < to) {
                const qreal left = metrics.horizontalAdvance(line.text.left(from - line.start));
                const qreal width = metrics.horizontalAdvance(line.text.mid(from - line.start, to - from));
                QColor mark = p.accent;
                mark.setAlphaF(p.dark ? 0.55f : 0.24f);
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                painter->drawRoundedRect(QRectF(text.left() + left - 2, y + (step - metrics.height()) / 2, width + 4,
                                                metrics.height()),
                                         4, 4);
                painter->setPen(highlighted ? accentText : p.text);
            }
        }
        painter->drawText(QRectF(text.left(), y, text.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line.text);
        y += step;
    }
    painter->restore();
}

} // namespace quenlith::review
