#pragma once

#include "ui/widgets/Icons.h"

#include <QWidget>

class QLabel;

namespace quenlith {

// A centred symbol with a title and lines under it: the empty list, the empty
// search result, the review pane's placeholder.
class CenteredNotice : public QWidget {
    Q_OBJECT
public:
    CenteredNotice(Icons::Glyph glyph, const QString &title, const QStringList &lines, QWidget *parent = nullptr);
    // The last line in italics ("or drag and drop audio/video").
    void setLastLineItalic(bool italic);

private:
    void restyle();

    Icons::Glyph _glyph;
    QLabel *_symbol;
    QList<QLabel *> _lines;
};

} // namespace quenlith
