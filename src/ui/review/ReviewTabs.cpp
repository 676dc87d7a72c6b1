#include "ui/review/ReviewTabs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QToolButton>

namespace quenlith::review {

namespace {

const ReviewTab kTabs[] = {ReviewTab::Transcript, ReviewTab::Summary, ReviewTab::Translation};
const QString kTabKeys[] = {QStringLiteral("transcript"), QStringLiteral("summary"), QStringLiteral("translation")};
const QString kTabLabels[] = {QStringLiteral("Transcript"), QStringLiteral("Summary"), QStringLiteral("Translation")};

// A tab button: a page tab, selected while its page is open.
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QToolButton *button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<QToolButton *>(widget())->isChecked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            static_cast<QToolButton *>(widget())->click();
    }
};

QAccessibleInterface *tabsAccessible(const QString &className, QObject *object)
{
    if (!object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("quenlith::review::ReviewTabs"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    if (className == QLatin1String("QToolButton") && qobject_cast<ReviewTabs *>(object->parent()))
        return new TabAccessible(static_cast<QToolButton *>(object));
    return nullptr;
}

} // namespace

ReviewTabs::ReviewTabs(QWidget *parent) : QWidget(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tabsAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("reviewTabs"));
    setAccessibleName(QStringLiteral("Views"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < 3; ++i) {
        auto *tab = new QToolButton(this);
        tab->setObjectName(kTabKeys[i] + QStringLiteral("Tab"));
        tab->setText(kTabLabels[i]);
        tab->setToolTip(kTabLabels[i]);
        tab->setAccessibleName(kTabLabels[i]);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        const ReviewTab key = kTabs[i];
        // On toggling, not clicking: assistive technologies may toggle a
        // checkable button without a click. A tab whose state differs from
        // the open page was chosen (or, the open one, clicked again);
        // setCurrent() sets them back.
        connect(tab, &QToolButton::toggled, this, [this, key](bool checked) {
            if (checked != (key == _current))
                emit chosen(key);
            setCurrent(_current);
        });
        row->addWidget(tab);
        _buttons << tab;
    }
    setCurrent(ReviewTab::Transcript);
}

void ReviewTabs::setCurrent(ReviewTab tab)
{
    const bool changed = tab != _current;
    _current = tab;
    for (int i = 0; i < _buttons.size(); ++i) {
        QToolButton *button = _buttons[i];
        const bool open = kTabs[i] == tab;
        if (button->isChecked() != open) {
            const QSignalBlocker quiet(button);
            button->setChecked(open);
        }
    }
    if (changed && QAccessible::isActive()) {
        QAccessible::State selected;
        selected.selected = true;
        for (QToolButton *button : _buttons) {
            QAccessibleStateChangeEvent event(button, selected);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace quenlith::review
