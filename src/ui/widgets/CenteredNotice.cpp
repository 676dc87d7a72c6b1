#include "ui/widgets/CenteredNotice.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quenlith {

CenteredNotice::CenteredNotice(Icons::Glyph glyph, const QString &title, const QStringList &lines, QWidget *parent)
    : QWidget(parent), _glyph(glyph), _symbol(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(6);
    column->addStretch(1);
    _symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(_symbol);
    column->addSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setFont(Theme::font(14, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    for (const QString &text : lines) {
        auto *line = new QLabel(text, this);
        line->setFont(Theme::font(10.5));
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setProperty("muted", true);
        column->addWidget(line);
        _lines << line;
    }
    column->addStretch(1);
    setAccessibleName(title);
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &CenteredNotice::restyle);
    restyle();
}

void CenteredNotice::setLastLineItalic(bool italic)
{
    if (_lines.isEmpty())
        return;
    QFont font = _lines.last()->font();
    font.setItalic(italic);
    _lines.last()->setFont(font);
}

void CenteredNotice::restyle()
{
    QColor symbol = Theme::palette().mutedText;
    symbol.setAlphaF(0.6f);
    _symbol->setPixmap(Icons::icon(_glyph, symbol, 64).pixmap(64, 64));
}

} // namespace quenlith
