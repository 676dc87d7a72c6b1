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
    // One existing file with one of the extensions; `kind` names them in the
    // dialog's filter ("Media", "Speech model").
    virtual QCoro::Task<std::optional<QString>> chooseFile(QStringList extensions, QString kind) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;
};

} // namespace quenlith
