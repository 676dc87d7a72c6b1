#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace quenlith {

// The native file and folder choosers. None means the user cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;
};

} // namespace quenlith
