#include "ui/page/HomeServices.h"

#include "services/LlamaService.h"
#include "services/transcription/TranscriptionService.h"

namespace quenlith {

HomeServices::HomeServices() = default;
HomeServices::~HomeServices() = default;
HomeServices::HomeServices(HomeServices &&) noexcept = default;
HomeServices &HomeServices::operator=(HomeServices &&) noexcept = default;

HomeServicesFactory defaultHomeServices()
{
    return [](Records &records) {
        auto services = std::make_unique<HomeServices>();
        services->transcription = std::make_unique<TranscriptionService>(records);
        services->llama = std::make_unique<LlamaService>();
        return services;
    };
}

} // namespace quenlith
