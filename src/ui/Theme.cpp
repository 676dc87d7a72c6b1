#include "Theme.h"

#include <QPalette>
#include <QWidget>

namespace quenlith::Theme {

QFont font(double pointSize, QFont::Weight weight)
{
    QFont result;
    result.setFamilies({QStringLiteral("SF Pro Display"), QStringLiteral("Inter"),
                        QStringLiteral("Cantarell"), QStringLiteral("DejaVu Sans"),
                        QStringLiteral("Noto Color Emoji")});
    result.setPointSizeF(pointSize);
    result.setWeight(weight);
    return result;
}

QString colorName(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

void apply(QWidget *root)
{
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Base, kSurface);
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Text, kText);
    palette.setColor(QPalette::ButtonText, kText);
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, kLink);
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    root->setFont(font(11));
    root->setStyleSheet(QStringLiteral(
        "QPushButton#primaryButton { background: %1; color: white; border: none; border-radius: 10px;"
        "  padding: 10px 22px; font-weight: 600; }"
        "QPushButton#primaryButton:hover { background: #4F46E5; }"
        "QPushButton#textButton { background: transparent; color: %1; border: none; padding: 10px 16px;"
        "  font-weight: 600; }"
        "QPushButton#textButton:hover { color: #4F46E5; }"
        "QToolButton#backButton { border: none; border-radius: 18px; padding: 6px; font-size: 18px; }"
        "QToolButton#backButton:hover { background: #EEF0FF; }"
        "QScrollArea { border: none; background: transparent; }")
                            .arg(colorName(kAccent)));
}

} // namespace quenlith::Theme
