#include "ui/page/HomeServices.h"

#include "services/ai/LlamaService.h"
#include "services/records/Records.h"
#include "services/search/LibrarySearch.h"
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
        services->search = std::make_unique<LibrarySearch>(records.transcripts(), records.speakers(),
                                                           LibrarySearch::defaultIndexFile(records.folder()));
        return services;
    };
}

} // namespace quenlith
