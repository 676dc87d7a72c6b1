#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quenlith {

// The Whisper model sizes, in the order they are listed everywhere.
enum class SpeechModel { tiny, base, small, medium, large };

struct SpeechModelInfo {
    SpeechModel model;
    QString name;             // names the file in the model folder: ggml-<name>.bin
    QString menuLabel;
    QString confirmationName;
    QString sizeShown;
    qint64 minimumBytes;
    QString engineName;       // names the file the engine loads: ggml-<engineName>.bin
    QString downloadFile;
    QString sha1;             // published SHA-1 of the download (a build setting)
};

const QList<SpeechModelInfo> &speechModels();
const SpeechModelInfo &modelInfo(SpeechModel model);
std::optional<SpeechModel> speechModelByName(const QString &name);

inline constexpr SpeechModel kDefaultSpeechModel = SpeechModel::base;

} // namespace quenlith
