#include "SpeechModel.h"

#include "BuildSettings.h"

namespace quenlith {

const QList<SpeechModelInfo> &speechModels()
{
    constexpr qint64 MiB = 1024 * 1024;
    static const QList<SpeechModelInfo> models{
        {SpeechModel::tiny, "tiny", "Speed First", "Speed First", "~75 MB", 70 * MiB, "tiny", "ggml-tiny.bin",
         build::kSha1Tiny},
        {SpeechModel::base, "base", "Balanced", "Balanced", "~140 MB", 135 * MiB, "base", "ggml-base.bin",
         build::kSha1Base},
        {SpeechModel::small, "small", "Quality First", "Quality First", "~466 MB", 450 * MiB, "small",
         "ggml-small.bin", build::kSha1Small},
        {SpeechModel::medium, "medium", "Professional", "Professional", "~1.5 GB", 1400 * MiB, "medium",
         "ggml-medium.bin", build::kSha1Medium},
        {SpeechModel::large, "large", "Max Accuracy", "Maximum Accuracy", "~2.9 GB", 2800 * MiB, "large-v3",
         "ggml-large-v3.bin", build::kSha1Large},
    };
    return models;
}

const SpeechModelInfo &modelInfo(SpeechModel model)
{
    return speechModels()[int(model)];
}

std::optional<SpeechModel> speechModelByName(const QString &name)
{
    for (const SpeechModelInfo &info : speechModels())
        if (info.name == name)
            return info.model;
    return std::nullopt;
}

} // namespace quenlith
