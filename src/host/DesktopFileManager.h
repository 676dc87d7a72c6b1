#pragma once

#include "platform/FileManager.h"

namespace quenlith {

// Reveals files with the freedesktop FileManager1 D-Bus call and falls back
// to opening the containing folder with the desktop's URL opener. Nothing
// goes through a shell.
class DesktopFileManager : public FileManager {
public:
    QCoro::Task<> revealFile(QString path) override;
    QCoro::Task<> openFolder(QString path) override;
};

} // namespace quenlith
