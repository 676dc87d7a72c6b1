#pragma once

namespace quenlith::home {

class FileContextMenu;
class MediaAdder;
class SettingsChoice;
class TranscriptionRun;

// The page's operations the panes call into; owned by the page.
struct PageActions {
    MediaAdder &adder;
    FileContextMenu &menus;
    SettingsChoice &settings;
    TranscriptionRun &run;
};

} // namespace quenlith::home
