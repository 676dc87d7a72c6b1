#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace quenlith::Theme {

// One light colour scheme derived from the indigo seed 0xFF6366F1.
inline const QColor kSeed{0x63, 0x66, 0xF1};
inline const QColor kAccent = kSeed;
inline const QColor kAccentSoft{0xE0, 0xE7, 0xFF};
inline const QColor kBackground{0xF7, 0xF7, 0xFB};
inline const QColor kSurface{0xFF, 0xFF, 0xFF};
inline const QColor kText{0x1C, 0x1B, 0x1F};
inline const QColor kMutedText{0x6B, 0x72, 0x80};
inline const QColor kTrack{0xE5, 0xE7, 0xEB};
inline const QColor kCardBorder{0xE5, 0xE7, 0xEB};
inline const QColor kCardFill{0xF9, 0xFA, 0xFB};
inline const QColor kLink{0x25, 0x63, 0xEB};

// The product's font family with fallbacks present on Linux desktops.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);

// Palette and base style for the application's root widget.
void apply(QWidget *root);

QString colorName(const QColor &color);

} // namespace quenlith::Theme
