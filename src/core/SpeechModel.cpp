#include "SpeechModel.h"

namespace quenlith {

const QList<SpeechModelInfo> &speechModels()
{
    constexpr qint64 MiB = 1024 * 1024;
    static const QList<SpeechModelInfo> models{
        {SpeechModel::tiny, "tiny", "Speed First", "Speed First", "~75 MB", 70 * MiB, "tiny", "ggml-tiny.bin",
         "bd577a113a864445d4c299885e0cb97d4ba92b5f"},
        {SpeechModel::base, "base", "Balanced", "Balanced", "~140 MB", 135 * MiB, "base", "ggml-base.bin",
         "465707469ff3a37a2b9b8d8f89f2f99de7299dac"},
        {SpeechModel::small, "small", "Quality First", "Quality First", "~466 MB", 450 * MiB, "small",
         "ggml-small.bin", "55356645c2b361a969dfd0ef2c5a50d530afd8d5"},
        {SpeechModel::medium, "medium", "Professional", "Professional", "~1.5 GB", 1400 * MiB, "medium",
         "ggml-medium.bin", "fd9727b6e1217c2f614f9b698455c4ffd82463b4"},
        {SpeechModel::large, "large", "Max Accuracy", "Maximum Accuracy", "~2.9 GB", 2800 * MiB, "large-v3",
         "ggml-large-v3.bin", "ad82bf6a9043ceed055076d0fd39f5f186ff8062"},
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
