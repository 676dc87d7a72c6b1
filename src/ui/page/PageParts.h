#pragma once

// Everything the main page is made of, for the code that puts it together
// (the page and its workspace). Panes and runs get only the parts they use.

namespace quenlith {
class LlamaService;
class Records;
class TranscriptionService;
} // namespace quenlith
namespace quenlith::status {
class FileActivity;
class PageStatus;
} // namespace quenlith::status
namespace quenlith::library {
class LibraryState;
}
namespace quenlith::review {
class AiDrafts;
class PlaybackController;
class ReviewState;
class ReviewTexts;
class TranscriptEditing;
class TranscriptFollower;
} // namespace quenlith::review
namespace quenlith::runs {
class AiBatchRun;
class AiTabRun;
class EngineStartup;
class ExportRun;
class FileContextMenu;
class FileOpening;
class LlamaSetup;
class MediaAdder;
class SettingsChoice;
class TranscriptionRun;
class WorkGate;
} // namespace quenlith::runs

namespace quenlith::page {

struct PageParts {
    TranscriptionService &service;
    LlamaService &llama;
    Records &records;
    status::PageStatus &status;
    status::FileActivity &activity;
    library::LibraryState &library;
    review::ReviewState &review;
    review::AiDrafts &drafts;
    const review::ReviewTexts &texts;
    review::PlaybackController &playback;
    review::TranscriptFollower &follower;
    review::TranscriptEditing &editing;
    runs::WorkGate &gate;
    runs::EngineStartup &startup;
    runs::SettingsChoice &settings;
    runs::MediaAdder &adder;
    runs::FileOpening &opening;
    runs::FileContextMenu &menus;
    runs::TranscriptionRun &run;
    runs::ExportRun &exports;
    runs::AiTabRun &ai;
    runs::AiBatchRun &batch;
    runs::LlamaSetup &llamaSetup;
};

} // namespace quenlith::page
