#include "TextLines.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace quenlith::TextLines {

QString elided(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    // Between words; inside a word only when it is longer than a line.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList kept;
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        kept << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (kept.isEmpty())
        return text;
    if (more)
        kept.last() = QFontMetrics(font).elidedText(kept.last() + QStringLiteral("…"), Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}

} // namespace quenlith::TextLines
