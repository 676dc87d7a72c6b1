#include "ui/library/RootFolderHeader.h"

#include "ui/library/LibraryState.h"
#include "ui/library/LibraryFilterModel.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/TickBox.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quenlith::library {

RootFolderHeader::RootFolderHeader(LibraryState &library, LibraryFilterModel &model, QWidget *parent)
    : QWidget(parent), _library(library), _model(model), _tick(new TickBox(this)), _name(new QLabel(this)),
      _count(new QLabel(this))
{
    setObjectName(QStringLiteral("rootFolderHeader"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(10);
    _tick->setAccessibleName(QStringLiteral("Select all files"));
    _tick->setToolTip(QStringLiteral("Select all files"));
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::icon(Icons::Glyph::Folder, Theme::palette().accent, 20).pixmap(20, 20));
    _name->setFont(Theme::font(12, QFont::Bold));
    _name->setObjectName(QStringLiteral("rootFolderName"));
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _count->setProperty("muted", true);
    _count->setFont(Theme::font(10));
    _count->setObjectName(QStringLiteral("rootFolderCount"));
    row->addWidget(_tick);
    row->addWidget(icon);
    row->addWidget(_name, 1);
    row->addWidget(_count);

    _refresh.setSingleShot(true);
    _refresh.setInterval(0);
    connect(&_refresh, &QTimer::timeout, this, &RootFolderHeader::refresh);
    connect(_tick, &QAbstractButton::clicked, this,
            [this] { _library.toggleTicks(_model.listedFiles()); });
    auto later = [this] { _refresh.start(); };
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&model, signal, this, later);
    connect(&model, &QAbstractItemModel::modelReset, this, later);
    connect(&model, &QAbstractItemModel::layoutChanged, this, later);
    connect(&library, &LibraryState::tickedFilesChanged, this, &RootFolderHeader::refresh);
    connect(&library, &LibraryState::rootFolderChanged, this, later);
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, [this, icon] {
        icon->setPixmap(Icons::icon(Icons::Glyph::Folder, Theme::palette().accent, 20).pixmap(20, 20));
    });
    refresh();
}

void RootFolderHeader::refresh()
{
    const QStringList listed = _model.listedFiles();
    int ticked = 0;
    for (const QString &path : listed)
        ticked += _library.isTicked(path) ? 1 : 0;
    _tick->setEnabled(!listed.isEmpty());
    _tick->setTickState(ticked == 0 ? Qt::Unchecked : ticked == listed.size() ? Qt::Checked : Qt::PartiallyChecked);
    const QString root = _library.rootFolder().value_or(QString());
    const QString name = QFileInfo(root).fileName().isEmpty() ? root : QFileInfo(root).fileName();
    _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, _name->width())));
    _name->setToolTip(root);
    _count->setText(QStringLiteral("%1 files").arg(listed.size()));
    setAccessibleName(QStringLiteral("%1, %2 files").arg(name).arg(listed.size()));
}

void RootFolderHeader::setScrolledUnder(bool scrolled)
{
    if (scrolled != _scrolledUnder) {
        _scrolledUnder = scrolled;
        update();
    }
}

void RootFolderHeader::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}

void RootFolderHeader::resizeEvent(QResizeEvent *)
{
    refresh(); // the name is cut to the new width
}

void RootFolderHeader::paintEvent(QPaintEvent *)
{
    if (!_scrolledUnder)
        return;
    QPainter painter(this);
    QLinearGradient shade(0, height() - 6, 0, height());
    QColor dark = Theme::palette().shadow;
    shade.setColorAt(0, Qt::transparent);
    shade.setColorAt(1, dark);
    painter.fillRect(QRect(0, height() - 6, width(), 6), shade);
}

} // namespace quenlith::library
