#include "ui/library/SidebarNotice.h"

#include "ui/status/PageStatus.h"
#include "ui/widgets/SymbolLabel.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace quenlith::library {

SidebarNotice::SidebarNotice(const status::PageStatus &status, QWidget *parent)
    : QWidget(parent), _status(status), _label(new QLabel(this)), _height(new QPropertyAnimation(this, "maximumHeight", this)),
      _fade(new QGraphicsOpacityEffect(this)), _opacity(new QPropertyAnimation(_fade, "opacity", this))
{
    setObjectName(QStringLiteral("sidebarNotice"));
    setMaximumHeight(0);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("sidebarNoticeBox"));
    box->setFixedHeight(40);
    box->setStyleSheet(QStringLiteral("#sidebarNoticeBox { background: rgba(220, 38, 38, 0.12); border: 1px solid rgba(220, 38, 38, 0.35);"
                                      " border-radius: 10px; }"));
    auto *inside = new QHBoxLayout(box);
    inside->setContentsMargins(12, 0, 12, 0);
    auto *icon = new SymbolLabel(QStringLiteral("ℹ️"), box);
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    inside->addWidget(icon);
    inside->addWidget(_label, 1);
    row->addWidget(box);
    setGraphicsEffect(_fade);
    _fade->setOpacity(0);
    for (QPropertyAnimation *animation : {_height, _opacity})
        animation->setDuration(200);
    connect(&status, &status::PageStatus::sidebarNoticeChanged, this, &SidebarNotice::refresh);
}

QString SidebarNotice::text() const
{
    return _status.sidebarNotice().value_or(QString());
}

void SidebarNotice::refresh()
{
    const std::optional<QString> notice = _status.sidebarNotice();
    if (notice) {
        _label->setText(_label->fontMetrics().elidedText(*notice, Qt::ElideRight, qMax(80, _label->width())));
        _label->setToolTip(*notice);
        setAccessibleName(*notice);
    }
    const bool shown = notice.has_value();
    _height->stop();
    _height->setStartValue(maximumHeight());
    _height->setEndValue(shown ? 52 : 0);
    _height->start();
    _opacity->stop();
    _opacity->setStartValue(_fade->opacity());
    _opacity->setEndValue(shown ? 1.0 : 0.0);
    _opacity->start();
}

} // namespace quenlith::library
