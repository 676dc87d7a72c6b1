#pragma once

#include <QLabel>

namespace quenlith {

// A label that shows a symbol (an emoji such as 📥 or ⚠️) as decoration. The
// text beside it says what it means, so assistive technologies get an image
// without a name, which they pass over, instead of the symbol read out.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    explicit SymbolLabel(const QString &symbol = QString(), QWidget *parent = nullptr);
};

} // namespace quenlith
