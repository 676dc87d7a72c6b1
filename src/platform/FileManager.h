#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace quenlith {

// The desktop's file manager. Both throw a Failure with the reason when the
// desktop could not do it.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the file's folder with the file selected.
    virtual QCoro::Task<> revealFile(QString path) = 0;
    virtual QCoro::Task<> openFolder(QString path) = 0;
};

} // namespace quenlith
