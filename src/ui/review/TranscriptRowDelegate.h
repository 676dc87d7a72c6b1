#pragma once

#include <QHash>
#include <QStyledItemDelegate>
#include <optional>

namespace quenlith::review {

class TranscriptRowsView;

// Paints a transcript row: the 72 px time chip with a play symbol, then the
// text, bold in the accent colour on a faint accent ground while highlighted.
class TranscriptRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TranscriptRowDelegate(TranscriptRowsView &view, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The character of the row's text under `point` (in the view's
    // coordinates) in the row painted in `rect`; none outside its text.
    std::optional<qsizetype> characterAt(const QRect &rect, const QModelIndex &index, const QPoint &point) const;

    static constexpr int kChipWidth = 72;
    static constexpr int kRowSpacing = 12;

private:
    int textHeight(const QString &text, int width, bool bold) const;

    TranscriptRowsView &_view;
    mutable QHash<QString, int> _heights; // text and width to height: laying text out is the costly part
    mutable int _cachedWidth = -1;
};

} // namespace quenlith::review
