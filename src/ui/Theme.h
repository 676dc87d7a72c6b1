#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

namespace quenlith::Theme {

// The colours of one appearance, both derived from the indigo seed 0xFF6366F1.
struct Palette {
    bool dark = false;
    QColor accent, accentHover, accentSoft, onAccent;
    QColor background, surface, text, mutedText, track, cardBorder, cardFill, link;
    QColor gradientStart, gradientMiddle, gradientEnd; // the workspace's diagonal background
    QColor glassFill, glassBorder;                      // frosted panels
    QColor libraryPaneFill, reviewPaneFill, plainPaneFill, divider;
    QColor success, danger, warning, info, purple, teal;
    QColor shadow;
};

inline const QColor kSeed{0x63, 0x66, 0xF1};

// The palette of the appearance in use.
const Palette &palette();
bool isDark();

// Switches between the light and the dark appearance: sets the application's
// palette and style sheet, which repaints every widget, and emits
// Notifier::changed() for what keeps colours of its own.
void setDark(bool dark);

// Sends changed() after every switch of the appearance.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Notifier &notifier();

// The product's font family with fallbacks present on Linux desktops.
QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
// For a symbol shown as a picture (⚠️ 📥 ✅): the colour emoji font first, as
// the text fonts carry plain outline forms of some of them.
QFont emojiFont(double pointSize);

// Applies the current appearance to the application (palette, style sheet).
void apply();

QString colorName(const QColor &color);
// The style sheet of a thin accent progress bar on the track colour.
QString progressBarStyle(int radius);
// rgba() text for style sheets, alpha kept.
QString cssColor(const QColor &color);
// The keyboard focus ring: a colour that stands out on the accent fills and
// on the panels alike (near-black in the light appearance, white in the dark).
QColor focusRing();
// The find bar's mark behind a match; stronger for the current one.
QColor findMark(bool current);

} // namespace quenlith::Theme
