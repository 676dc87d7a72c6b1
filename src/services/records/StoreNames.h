#pragma once

#include <QString>
#include <QStringList>

namespace quenlith::StoreNames {

inline const QString kTranscriptions = QStringLiteral("transcriptions");
inline const QString kSummaries = QStringLiteral("summaries");
inline const QString kTranslations = QStringLiteral("translations");
inline const QString kFileMetadata = QStringLiteral("file_metadata");
inline const QString kSettings = QStringLiteral("settings");

// The four data stores, in the order they are opened at start-up.
inline QStringList dataStores()
{
    return {kTranscriptions, kSummaries, kTranslations, kFileMetadata};
}

inline QStringList all()
{
    return dataStores() << kSettings;
}

} // namespace quenlith::StoreNames
