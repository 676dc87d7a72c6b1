#pragma once

#include <functional>
#include <memory>

namespace quenlith {

class LibrarySearch;
class LlamaService;
class Records;
class TranscriptionService;

// The services the main page owns for its life. Built by the application
// view (or by a test, with a fake engine and a loopback Ollama server) and
// handed to the page.
struct HomeServices {
    HomeServices();
    ~HomeServices();
    HomeServices(HomeServices &&) noexcept;
    HomeServices &operator=(HomeServices &&) noexcept;

    std::unique_ptr<TranscriptionService> transcription;
    std::unique_ptr<LlamaService> llama;
    // Searches the text of the transcripts.
    std::unique_ptr<LibrarySearch> search;
};

using HomeServicesFactory = std::function<std::unique_ptr<HomeServices>(Records &records)>;

// The real services: the engine worker, the Ollama server on the loopback
// interface and the library's search index in the user's cache folder.
HomeServicesFactory defaultHomeServices();

} // namespace quenlith
