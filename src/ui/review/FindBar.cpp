#include "FindBar.h"

#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenlith::review {

namespace {

QToolButton *findButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FindBar::FindBar(QWidget *parent)
    : QWidget(parent), _field(new QLineEdit(this)), _count(new QLabel(this)),
      _previous(findButton(QStringLiteral("Previous match (Shift+Enter)"), QStringLiteral("↑"), this)),
      _next(findButton(QStringLiteral("Next match (Enter)"), QStringLiteral("↓"), this)),
      _close(findButton(QStringLiteral("Close find (Escape)"), QStringLiteral("✕"), this)),
      _replaceRow(new QWidget(this)), _replacement(new QLineEdit(_replaceRow)),
      _replace(new QPushButton(QStringLiteral("Replace"), _replaceRow)),
      _replaceAll(new QPushButton(QStringLiteral("Replace All"), _replaceRow))
{
    setObjectName(QStringLiteral("findBar"));
    _field->setAccessibleName(QStringLiteral("Find in transcript"));
    _field->setPlaceholderText(QStringLiteral("Find in transcript"));
    _field->setClearButtonEnabled(true);
    _count->setObjectName(QStringLiteral("findCount"));
    _count->setProperty("muted", true);
    _count->setFont(Theme::font(9.5));
    _count->setMinimumWidth(80);
    _count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _replacement->setAccessibleName(QStringLiteral("Replace with"));
    _replacement->setPlaceholderText(QStringLiteral("Replace with"));
    _replace->setToolTip(QStringLiteral("Replace this match (time markers are kept)"));
    _replaceAll->setToolTip(QStringLiteral("Replace every match (time markers are kept)"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 6);
    column->setSpacing(6);
    auto *findRow = new QHBoxLayout;
    findRow->setSpacing(6);
    findRow->addWidget(_field, 1);
    findRow->addWidget(_count);
    findRow->addWidget(_previous);
    findRow->addWidget(_next);
    findRow->addWidget(_close);
    column->addLayout(findRow);
    auto *replaceRow = new QHBoxLayout(_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(6);
    replaceRow->addWidget(_replacement, 1);
    replaceRow->addWidget(_replace);
    replaceRow->addWidget(_replaceAll);
    column->addWidget(_replaceRow);
    _replaceRow->hide();

    connect(_field, &QLineEdit::textChanged, this, &FindBar::queryChanged);
    connect(_previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(_next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(_close, &QToolButton::clicked, this, &FindBar::close);
    connect(_replace, &QPushButton::clicked, this, [this] { emit replaceRequested(_replacement->text()); });
    connect(_replaceAll, &QPushButton::clicked, this, [this] { emit replaceAllRequested(_replacement->text()); });
    for (QLineEdit *field : {_field, _replacement})
        field->installEventFilter(this);
    hide();
}

void FindBar::open(const QString &query)
{
    show();
    if (!query.isEmpty())
        _field->setText(query);
    _field->setFocus(Qt::ShortcutFocusReason);
    _field->selectAll();
}

void FindBar::setReplacing(bool replacing)
{
    _replaceRow->setVisible(replacing);
}

void FindBar::setCount(int current, int total)
{
    if (_field->text().isEmpty())
        _count->clear();
    else if (total == 0)
        _count->setText(QStringLiteral("No matches"));
    else
        _count->setText(QStringLiteral("%1 of %2").arg(current).arg(total));
    _count->setAccessibleName(_count->text());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == _field && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit previousRequested();
            else
                emit nextRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::close()
{
    hide();
    emit closed();
}

} // namespace quenlith::review
