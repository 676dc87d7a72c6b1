#include "StoreProblemBanner.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quenlith {

QString StoreProblemBanner::text(const QMap<QString, QString> &problems)
{
    QStringList lines;
    for (auto it = problems.cbegin(); it != problems.cend(); ++it)
        lines << QStringLiteral("The %1 store could not be opened: %2").arg(it.key(), it.value());
    lines << QStringLiteral("Its file was left untouched. Fix the cause and restart Quenlith to see what it holds.");
    return lines.join(QLatin1Char('\n'));
}

StoreProblemBanner::StoreProblemBanner(const QMap<QString, QString> &problems, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("storeProblemBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    auto *icon = new QLabel(QStringLiteral("⚠️"), this);
    icon->setAlignment(Qt::AlignTop);
    auto *label = new QLabel(text(problems), this);
    label->setObjectName(QStringLiteral("storeProblemText"));
    label->setFont(Theme::font(12));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setAccessibleName(QStringLiteral("Dismiss"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    row->addWidget(icon);
    row->addWidget(label, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    setAccessibleName(label->text());
}

} // namespace quenlith
