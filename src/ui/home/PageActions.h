#pragma once

namespace quenlith::review {
class PlaybackController;
class TranscriptEditing;
class TranscriptFollower;
} // namespace quenlith::review

namespace quenlith::home {

class AiBatchRun;
class AiTabRun;
class FileContextMenu;
class LlamaSetup;
class MediaAdder;
class SettingsChoice;
class TranscriptionRun;

// The page's operations the panes call into; owned by the page.
struct PageActions {
    MediaAdder &adder;
    FileContextMenu &menus;
    SettingsChoice &settings;
    TranscriptionRun &run;
    review::PlaybackController &playback;
    review::TranscriptFollower &follower;
    review::TranscriptEditing &editing;
    AiTabRun &ai;
    AiBatchRun &batch;
    LlamaSetup &llama;
};

} // namespace quenlith::home
