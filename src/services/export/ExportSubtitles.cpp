#include "ExportSubtitles.h"

#include "services/transcription/TranscriptionService.h"

namespace quenlith {

QString ExportSubtitles::forTranscript(const QString &path, const QString &body) const
{
    return _service.generateSRT(path, std::nullopt, body, _layout);
}

QString ExportSubtitles::forTranslation(const QString &body) const
{
    return TranscriptionService::_generateSRTFromText(body, _layout);
}

} // namespace quenlith
