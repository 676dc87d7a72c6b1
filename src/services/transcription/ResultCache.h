#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace quenlith {

// What the runs of one service produced, by media path: the stored text of
// each transcript, and the engine's raw result (its timed segments), which
// subtitles prefer to the text while the transcript is as the engine gave it.
class ResultCache {
public:
    std::optional<QString> text(const QString &path) const;
    void setText(const QString &path, const QString &text);
    void clearTexts();

    std::optional<QJsonObject> rawResult(const QString &path) const;
    void setRawResult(const QString &path, const QJsonObject &result);
    // The transcript no longer matches the engine's segments (it was edited).
    void forgetRawResult(const QString &path);

private:
    QHash<QString, QString> _texts;
    QHash<QString, QJsonObject> _rawResults;
};

} // namespace quenlith
