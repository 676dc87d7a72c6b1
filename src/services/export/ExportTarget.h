#pragma once

#include <QString>
#include <optional>

namespace quenlith {

enum class SaveLocation { same, custom };

// Where one export writes: next to each media file, or under a folder the
// user picked, where each lesson keeps its subfolder path below the
// project's root folder.
struct ExportTarget {
    SaveLocation location = SaveLocation::same;
    std::optional<QString> pickedFolder; // custom: the folder the user picked
    std::optional<QString> projectRoot;  // the folder the project was opened from, if any
};

} // namespace quenlith
