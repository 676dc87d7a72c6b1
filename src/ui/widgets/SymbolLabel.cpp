#include "SymbolLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quenlith {

namespace {

QAccessibleInterface *symbolAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("quenlith::SymbolLabel") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

SymbolLabel::SymbolLabel(const QString &symbol, QWidget *parent) : QLabel(symbol, parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(symbolAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

} // namespace quenlith
