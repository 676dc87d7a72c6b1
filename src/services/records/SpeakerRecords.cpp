#include "SpeakerRecords.h"

#include "RecordKeys.h"
#include "StoreNames.h"
#include "core/FileKey.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenlith {

SpeakerRecords::SpeakerRecords(StoreRegistry &stores, QObject *parent)
    : QObject(parent), _box(stores, StoreNames::kTranscriptions)
{
}

QHash<int, QString> SpeakerRecords::names(const QString &path) const
{
    return namesIn(_box.read(getFileKey(path) + RecordKeys::kSpeakerNames));
}

QStringList SpeakerRecords::givenNames(const QString &fileKey) const
{
    const QHash<int, QString> names = namesIn(_box.read(fileKey + RecordKeys::kSpeakerNames));
    QList<int> speakers = names.keys();
    std::sort(speakers.begin(), speakers.end());
    QStringList given;
    for (const int speaker : speakers)
        given << names.value(speaker);
    return given;
}

QHash<QString, std::uint32_t> SpeakerRecords::namesVersions() const
{
    const QString suffix = RecordKeys::kSpeakerNames;
    const QHash<QString, std::uint32_t> records =
        _box.checksums([&suffix](const QString &key) { return key.endsWith(suffix); });
    QHash<QString, std::uint32_t> versions;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        versions.insert(it.key().chopped(suffix.size()), it.value());
    return versions;
}

std::optional<std::uint32_t> SpeakerRecords::namesVersionOf(const QString &fileKey) const
{
    return _box.checksum(fileKey + RecordKeys::kSpeakerNames);
}

QHash<int, QString> SpeakerRecords::namesIn(const std::optional<QString> &record)
{
    QHash<int, QString> names;
    if (!record)
        return names;
    const QJsonObject object = QJsonDocument::fromJson(record->toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool number = false;
        const int speaker = it.key().toInt(&number);
        if (number && speaker >= 0 && !it.value().toString().trimmed().isEmpty())
            names.insert(speaker, it.value().toString().trimmed());
    }
    return names;
}

void SpeakerRecords::setNames(const QString &path, const QHash<int, QString> &names)
{
    QJsonObject object;
    for (auto it = names.begin(); it != names.end(); ++it)
        if (!it.value().trimmed().isEmpty())
            object.insert(QString::number(it.key()), it.value().trimmed());
    const QString key = getFileKey(path) + RecordKeys::kSpeakerNames;
    const std::optional<QString> before = _box.read(key);
    if (object.isEmpty()) {
        if (!before)
            return;
        _box.remove({key});
    } else {
        const QString record = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
        if (record == before)
            return;
        _box.put(key, record);
    }
    emit namesChanged(path);
}

SpeakerNames SpeakerRecords::speakerNames(const QString &path) const
{
    return SpeakerNames(names(path));
}

QString SpeakerRecords::nameOf(const QString &path, int speaker) const
{
    return speakerNames(path).of(speaker);
}

std::optional<SpeakerRecords::Progress> SpeakerRecords::progress(const QString &path) const
{
    const std::optional<QString> record = _box.read(getFileKey(path) + RecordKeys::kSpeakerProgress);
    if (!record)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(record->toUtf8()).object();
    const std::optional<VoiceBook> voices = VoiceBook::fromJson(object.value(QStringLiteral("voices")).toObject());
    if (!voices || !object.value(QStringLiteral("partsDone")).isDouble())
        return std::nullopt;
    Progress progress{object.value(QStringLiteral("partsDone")).toInt(), {}, *voices};
    for (const QJsonValue &turn : object.value(QStringLiteral("turns")).toArray())
        progress.turns.append({turn[QStringLiteral("start")].toDouble(), turn[QStringLiteral("end")].toDouble(),
                               turn[QStringLiteral("speaker")].toInt()});
    return progress;
}

void SpeakerRecords::setProgress(const QString &path, const Progress &progress)
{
    QJsonArray turns;
    for (const SpeakerTurn &turn : progress.turns)
        turns.append(QJsonObject{{QStringLiteral("start"), turn.start}, {QStringLiteral("end"), turn.end},
                                 {QStringLiteral("speaker"), turn.speaker}});
    const QJsonObject object{{QStringLiteral("partsDone"), progress.partsDone}, {QStringLiteral("turns"), turns},
                             {QStringLiteral("voices"), progress.voices.toJson()}};
    _box.put(getFileKey(path) + RecordKeys::kSpeakerProgress,
             QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void SpeakerRecords::forgetProgress(const QString &path)
{
    _box.remove({getFileKey(path) + RecordKeys::kSpeakerProgress});
}

} // namespace quenlith
