/*
 * Holds the application's two colour palettes and the one in use. It turns the palette in use into
 * the application's QPalette, default font and style sheet. setDark swaps the stored palette,
 * calls apply to repaint everything, then signals the notifier for widgets that keep colours of
 * their own. The remaining helpers read the same stored palette, so they answer for whichever
 * appearance was set last.
 */
#include "Theme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace quenlith::Theme {

namespace {

// Replaces the alpha rather than scaling it, so 0.70 on opaque white gives white at 70 % opacity.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Builds a fresh palette on each call and sets every member of Palette, as the dark builder below
// also does.
Palette lightPalette()
{
    Palette p;
    p.dark = false;
    p.accent = kSeed;
    p.accentHover = QColor(0x4F, 0x46, 0xE5);
    p.accentSoft = QColor(0xE0, 0xE7, 0xFF);
    p.onAccent = Qt::white;
    p.background = QColor(0xF7, 0xF7, 0xFB);
    p.surface = Qt::white;
    p.text = QColor(0x1C, 0x1B, 0x1F);
    p.mutedText = QColor(0x6B, 0x72, 0x80);
    p.track = QColor(0xE5, 0xE7, 0xEB);
    p.cardBorder = QColor(0xE5, 0xE7, 0xEB);
    p.cardFill = QColor(0xF9, 0xFA, 0xFB);
    p.link = QColor(0x25, 0x63, 0xEB);
    p.gradientStart = QColor(0xEE, 0xF2, 0xFF);
    p.gradientMiddle = QColor(0xF8, 0xFA, 0xFC);
    p.gradientEnd = QColor(0xE0, 0xE7, 0xFF);
    p.glassFill = withAlpha(Qt::white, 0.70);
    p.glassBorder = withAlpha(QColor(0xC7, 0xD2, 0xFE), 0.90);
    p.libraryPaneFill = withAlpha(Qt::white, 0.55);
    p.reviewPaneFill = withAlpha(Qt::white, 0.62);
    p.plainPaneFill = QColor(0xF1, 0xF5, 0xF9); // slate, solid
    p.divider = withAlpha(QColor(0x64, 0x74, 0x8B), 0.30);
    p.success = QColor(0x16, 0xA3, 0x4A);
    p.danger = QColor(0xDC, 0x26, 0x26);
    p.warning = QColor(0xEA, 0x58, 0x0C);
    p.info = QColor(0x25, 0x63, 0xEB);
    p.purple = QColor(0x93, 0x33, 0xEA);
    p.teal = QColor(0x0D, 0x94, 0x88);
    p.shadow = withAlpha(QColor(0x1E, 0x29, 0x3B), 0.12);
    return p;
}

Palette darkPalette()
{
    Palette p;
    p.dark = true;
    p.accent = kSeed;
    p.accentHover = QColor(0x81, 0x8C, 0xF8);
    p.accentSoft = QColor(0x31, 0x2E, 0x81);
    p.onAccent = Qt::white;
    p.background = QColor(0x0F, 0x17, 0x2A);
    p.surface = QColor(0x1E, 0x29, 0x3B);
    p.text = QColor(0xE2, 0xE8, 0xF0);
    p.mutedText = QColor(0x94, 0xA3, 0xB8);
    p.track = QColor(0x33, 0x41, 0x55);
    // Translucent in the dark palette. That is why the style sheet writes cardBorder through
    // cssColor rather than name(), which would drop the alpha.
    p.cardBorder = withAlpha(Qt::white, 0.10);
    p.cardFill = QColor(0x1E, 0x29, 0x3B);
    p.link = QColor(0x93, 0xC5, 0xFD);
    p.gradientStart = QColor(0x0F, 0x17, 0x2A);
    p.gradientMiddle = QColor(0x1E, 0x29, 0x3B);
    p.gradientEnd = QColor(0x11, 0x18, 0x27);
    p.glassFill = withAlpha(Qt::white, 0.10);
    p.glassBorder = withAlpha(Qt::white, 0.20);
    p.libraryPaneFill = withAlpha(Qt::white, 0.05);
    p.reviewPaneFill = withAlpha(Qt::white, 0.05);
    p.plainPaneFill = QColor(0x1E, 0x29, 0x3B); // slate, solid
    p.divider = withAlpha(Qt::white, 0.30);
    p.success = QColor(0x4A, 0xDE, 0x80);
    p.danger = QColor(0xF8, 0x71, 0x71);
    p.warning = QColor(0xFB, 0x92, 0x3C);
    p.info = QColor(0x60, 0xA5, 0xFA);
    p.purple = QColor(0xC0, 0x84, 0xFC);
    p.teal = QColor(0x2D, 0xD4, 0xBF);
    p.shadow = withAlpha(Qt::black, 0.45);
    return p;
}

// A function-local static, created with the light palette on first use. setDark overwrites it in
// place, so references returned by palette() stay valid and see the new colours.
Palette &current()
{
    static Palette palette = lightPalette();
    return palette;
}

// Builds the application-wide style sheet from two templates. Each template is filled by a single
// arg() call with all its values, so its placeholders are replaced in one pass and a value's own
// text is not rescanned.
QString styleSheet(const Palette &p)
{
    // In this template %1 is the accent, %2 its hover colour, %3 the soft accent, %4 the muted
    // text, %5 the card fill, %6 the track and %7 the card border. %8 and %9 are the store
    // banners' amber background and text for each appearance. FOCUS is then swapped for the focus
    // ring colour as plain text. In the second template the scroll handles use the muted text at
    // alpha 110 and 170 of 255.
    return QStringLiteral(
               "QPushButton#primaryButton { background: %1; color: white; border: 2px solid transparent; border-radius: 10px;"
               "  padding: 8px 20px; font-weight: 600; }"
               "QPushButton#primaryButton:hover { background: %2; }"
               "QPushButton#primaryButton:disabled { background: %6; color: %4; }"
               "QPushButton#textButton { background: transparent; color: %1; border: 2px solid transparent;"
               "  border-radius: 10px; padding: 8px 14px; font-weight: 600; }"
               "QPushButton#textButton:hover { color: %2; }"
               "QPushButton#primaryButton:focus, QPushButton#textButton:focus { border-color: FOCUS; }"
               "QToolButton#backButton { border: none; border-radius: 18px; padding: 6px; font-size: 18px; }"
               "QToolButton#backButton:hover { background: %3; }"
               "QScrollArea { border: none; background: transparent; }"
               "QLabel[muted=\"true\"] { color: %4; }"
               "QLabel[accent=\"true\"] { color: %1; }"
               "#stepCard { background: %5; border: 1px solid %7; border-radius: 12px; }"
               "#stepTile { background: %3; border-radius: 12px; }"
               "#infoHeader { border-bottom: 1px solid %7; }"
               "#storeProblemBanner, #storeRepairBanner { background: %8; border-bottom: 1px solid #F59E0B; }"
               "#storeProblemBanner QLabel, #storeRepairBanner QLabel { color: %9; }")
               .arg(p.accent.name(), p.accentHover.name(), p.accentSoft.name(), p.mutedText.name(), p.cardFill.name(),
                    p.track.name(), cssColor(p.cardBorder), p.dark ? QStringLiteral("#422006") : QStringLiteral("#FEF3C7"),
                    p.dark ? QStringLiteral("#FDE68A") : QStringLiteral("#78350F"))
               .replace(QStringLiteral("FOCUS"), focusRing().name()) +
           // Scroll bars, menus, the menu bar, drop-down lists and the floating message.
           QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
               "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 32px; min-width: 32px; }"
               "QScrollBar::handle:hover { background: %2; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
               "QMenuBar { background: transparent; color: %3; padding: 2px 6px; }"
               "QMenuBar::item { padding: 4px 10px; border-radius: 6px; background: transparent; }"
               "QMenuBar::item:selected { background: %4; }"
               "QMenu { background: %5; color: %3; border: 1px solid %6; border-radius: 10px; padding: 6px; }"
               "QMenu::item { padding: 7px 18px 7px 12px; border-radius: 6px; }"
               "QMenu::item:selected { background: %4; }"
               "QMenu::icon { padding-left: 8px; }"
               "QMenu::separator { height: 1px; background: %6; margin: 4px 8px; }"
               "QComboBox { background: %5; color: %3; border: 1px solid %6; border-radius: 10px; padding: 5px 10px 5px 12px; }"
               "QComboBox:hover { border-color: %7; }"
               "QComboBox:disabled { color: %8; }"
               "QComboBox QAbstractItemView { background: %5; color: %3; border: 1px solid %6; border-radius: 8px;"
               "  selection-background-color: %4; selection-color: %3; padding: 4px; outline: none; }"
               "#floatingMessage { background: %9; color: %10; border-radius: 8px; padding: 12px 18px; }")
               .arg(cssColor(QColor(p.mutedText.red(), p.mutedText.green(), p.mutedText.blue(), 110)),
                    cssColor(QColor(p.mutedText.red(), p.mutedText.green(), p.mutedText.blue(), 170)), p.text.name(),
                    cssColor(p.accentSoft), p.surface.name(), cssColor(p.cardBorder), p.accent.name(), p.mutedText.name(),
                    p.dark ? QStringLiteral("#E2E8F0") : QStringLiteral("#1E293B"),
                    p.dark ? QStringLiteral("#0F172A") : QStringLiteral("#F8FAFC"));
}

} // namespace

const Palette &palette()
{
    return current();
}

bool isDark()
{
    return current().dark;
}

Notifier &notifier()
{
    static Notifier instance;
    return instance;
}

// Does nothing when the appearance already matches, so repeated calls with the same value cause no
// repaint and no changed() signal.
void setDark(bool dark)
{
    if (current().dark == dark)
        return;
    // The palette must be replaced before apply(), because apply() and focusRing() read the stored
    // palette.
    current() = dark ? darkPalette() : lightPalette();
    apply();
    emit notifier().changed();
}

// Families are listed in order of preference, so Noto Color Emoji comes last and serves only
// characters the text fonts lack.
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

QFont emojiFont(double pointSize)
{
    QFont result = font(pointSize);
    // Prepends the emoji family to the list from font(), so it is tried before the text fonts.
    result.setFamilies(QStringList{QStringLiteral("Noto Color Emoji")} + result.families());
    return result;
}

QString colorName(const QColor &color)
{
    // HexRgb gives #rrggbb and drops any alpha.
    return color.name(QColor::HexRgb);
}

QString progressBarStyle(int radius)
{
    const Palette &p = current();
    // The first arg() fills %1 and %2, and the second fills both %3. For example, radius 3 gives
    // border-radius: 3px on both the bar and its chunk.
    return QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                          "QProgressBar::chunk { background: %2; border-radius: %3px; }")
        .arg(p.track.name(), p.accent.name())
        .arg(radius);
}

QColor focusRing()
{
    return palette().dark ? QColor(Qt::white) : QColor(0x11, 0x18, 0x27);
}

QColor findMark(bool current)
{
    const Palette &p = palette();
    QColor mark = p.warning;
    // The mark's alpha is 0.6 light and 0.75 dark for the current match, and 0.25 light and 0.35
    // dark for the others, over the warning colour.
    mark.setAlphaF(current ? (p.dark ? 0.75f : 0.6f) : (p.dark ? 0.35f : 0.25f));
    return mark;
}

QString cssColor(const QColor &color)
{
    // Alpha is written as a fraction with three decimals. For example, alpha 110 of 255 gives
    // rgba(107, 114, 128, 0.431) for the light muted text.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

void apply()
{
    const Palette &p = current();
    // Starts from the application's current QPalette, so roles not set here keep their previous
    // colours.
    QPalette colors = QApplication::palette();
    colors.setColor(QPalette::Window, p.background);
    colors.setColor(QPalette::Base, p.surface);
    colors.setColor(QPalette::AlternateBase, p.cardFill);
    colors.setColor(QPalette::Button, p.surface);
    colors.setColor(QPalette::WindowText, p.text);
    colors.setColor(QPalette::Text, p.text);
    colors.setColor(QPalette::ButtonText, p.text);
    colors.setColor(QPalette::PlaceholderText, p.mutedText);
    colors.setColor(QPalette::ToolTipBase, p.surface);
    colors.setColor(QPalette::ToolTipText, p.text);
    colors.setColor(QPalette::Highlight, p.accent);
    colors.setColor(QPalette::HighlightedText, Qt::white);
    colors.setColor(QPalette::Link, p.link);
    colors.setColor(QPalette::Mid, p.track);
    QApplication::setPalette(colors);
    // Sets the 11-point product font as the application default on every call.
    QApplication::setFont(font(11));
    qApp->setStyleSheet(styleSheet(p));
}

} // namespace quenlith::Theme
