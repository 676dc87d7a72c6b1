#include "ui/page/QualityMenu.h"

#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace quenlith::page {

namespace {

constexpr int kDetailRole = Qt::UserRole + 1;

// Two lines per quality: its name, and below it, smaller and muted, what it is.
class QualityItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics name(Theme::font(11, QFont::DemiBold));
        const QFontMetrics detail(Theme::font(9.5));
        const int width = std::max(name.horizontalAdvance(index.data().toString()),
                                   detail.horizontalAdvance(index.data(kDetailRole).toString()));
        Q_UNUSED(option);
        return {width + 2 * 12, name.height() + detail.height() + 2 * 7};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Theme::Palette &p = Theme::palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(3, 2, -3, -2);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(p.accentSoft);
            painter->drawRoundedRect(row, 8, 8);
        }
        const QFont nameFont = Theme::font(11, QFont::DemiBold);
        const QFont detailFont = Theme::font(9.5);
        const int nameHeight = QFontMetrics(nameFont).height();
        const QRect text = option.rect.adjusted(12, 7, -12, -7);
        painter->setFont(nameFont);
        painter->setPen(p.text);
        painter->drawText(QRect(text.left(), text.top(), text.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
        painter->setFont(detailFont);
        painter->setPen(p.mutedText);
        painter->drawText(QRect(text.left(), text.top() + nameHeight, text.width(), text.height() - nameHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(kDetailRole).toString());
        painter->restore();
    }
};

} // namespace

QualityMenu::QualityMenu(OnDisk onDisk, QWidget *parent) : QComboBox(parent), _onDisk(std::move(onDisk))
{
    for (const SpeechModelInfo &info : speechModels())
        addItem(info.menuLabel, int(info.model));
    view()->setItemDelegate(new QualityItemDelegate(view()));
    refreshDetails();
}

QString QualityMenu::detail(SpeechModel model) const
{
    const SpeechModelInfo &info = modelInfo(model);
    const QString what = QStringLiteral("%1 model · %2").arg(info.engineName, info.sizeShown);
    return _onDisk && _onDisk(model) ? what + QStringLiteral(" · on this computer") : what + QStringLiteral(" download");
}

void QualityMenu::refreshDetails()
{
    for (int i = 0; i < count(); ++i) {
        const auto model = SpeechModel(itemData(i).toInt());
        const QString text = detail(model);
        setItemData(i, text, kDetailRole);
        setItemData(i, text, Qt::ToolTipRole);
        // Read out whole: "Balanced, base model · ~140 MB · on this computer".
        setItemData(i, QStringLiteral("%1, %2").arg(itemText(i), text), Qt::AccessibleTextRole);
    }
}

void QualityMenu::showPopup()
{
    refreshDetails();
    // Wide enough for the details, whatever the closed box's width.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 8);
    QComboBox::showPopup();
}

} // namespace quenlith::page
