#pragma once

#include "ui/widgets/Icons.h"

#include <QAbstractButton>

namespace quenlith {

// One answer to "where do the files go" in the export dialog: a card with a
// round mark, a title and a subtitle; the choices of one group exclude each other.
class SaveLocationChoice : public QAbstractButton {
    Q_OBJECT
public:
    SaveLocationChoice(const QString &title, const QString &subtitle, Icons::Glyph glyph, QWidget *parent = nullptr);

    QString subtitle() const { return _subtitle; }
    QSize sizeHint() const override { return {250, 64}; }
    QSize minimumSizeHint() const override { return {200, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _subtitle;
    Icons::Glyph _glyph;
};

} // namespace quenlith
