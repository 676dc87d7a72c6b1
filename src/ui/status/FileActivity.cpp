#include "ui/status/FileActivity.h"

#include <utility>

namespace quenlith::status {

void FileActivity::setPreparingAudio(std::optional<QString> path)
{
    if (path == _preparingAudio)
        return;
    const std::optional<QString> before = std::exchange(_preparingAudio, std::move(path));
    for (const std::optional<QString> &file : {before, _preparingAudio})
        if (file)
            emit fileChanged(*file);
}

void FileActivity::setAiActivity(const QString &path, const AiActivity &activity)
{
    if (aiActivity(path) == activity)
        return;
    if (activity.text.isEmpty())
        _ai.remove(path);
    else
        _ai.insert(path, activity);
    emit fileChanged(path);
}

} // namespace quenlith::status
