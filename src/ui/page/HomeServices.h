#pragma once

#include <functional>
#include <memory>

namespace quenlith {

class LlamaService;
class Records;
class TranscriptionService;

// The two services the main page owns for its life. Built by the application
// view (or by a test, with a fake engine and a loopback Ollama server) and
// handed to the page.
struct HomeServices {
    HomeServices();
    ~HomeServices();
    HomeServices(HomeServices &&) noexcept;
    HomeServices &operator=(HomeServices &&) noexcept;

    std::unique_ptr<TranscriptionService> transcription;
    std::unique_ptr<LlamaService> llama;
};

using HomeServicesFactory = std::function<std::unique_ptr<HomeServices>(Records &records)>;

// The real services: the engine worker and the Ollama server on the loopback interface.
HomeServicesFactory defaultHomeServices();

} // namespace quenlith
