#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace quenlith {

// The stored text of each transcript the runs of one service made, by media
// path, so that a file just transcribed is shown without reading the store.
class ResultCache {
public:
    std::optional<QString> text(const QString &path) const;
    void setText(const QString &path, const QString &text);
    void clearTexts();

private:
    QHash<QString, QString> _texts;
};

} // namespace quenlith
