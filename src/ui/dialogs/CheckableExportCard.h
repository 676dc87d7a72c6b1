#pragma once

#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QAbstractButton>

namespace quenlith {

class PressScale;

// One kind of output in the export dialog: a card with a symbol, a title and
// a subtitle that is ticked or not. A ticked card shows a filled check mark
// and a border in its colour, an unticked one an empty circle. A disabled
// card is drawn at half opacity with the badge "Coming Soon". A click flips
// it 100 ms after release, once the press feedback has been seen.
class CheckableExportCard : public QAbstractButton {
    Q_OBJECT
public:
    CheckableExportCard(const QString &title, Icons::Glyph glyph, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return _subtitle; }
    // The palette colour of the card when ticked, and of its symbol.
    void setColorRole(QColor Theme::Palette::*role);

    QSize sizeHint() const override { return {250, 72}; }
    QSize minimumSizeHint() const override { return {200, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {} // the click's action flips it, after the delay

private:
    Icons::Glyph _glyph;
    QString _subtitle;
    QColor Theme::Palette::*_color = &Theme::Palette::accent;
    PressScale *_press;
};

} // namespace quenlith
