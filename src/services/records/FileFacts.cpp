#include "FileFacts.h"

#include "RecordKeys.h"
#include "RecordLanguage.h"
#include "StoreNames.h"
#include "core/FileKey.h"

#include <QLocale>
#include <cmath>

namespace quenlith {

FileFacts::FileFacts(StoreRegistry &stores) : _box(stores, StoreNames::kFileMetadata) {}

FileFacts::FileFacts(RecordStore &metadata) : _box(metadata, StoreNames::kFileMetadata) {}

std::optional<double> FileFacts::usableDuration(const QString &text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

QString FileFacts::durationText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<StoredDuration> FileFacts::storedDuration(const QString &path) const
{
    const QString key = getFileKey(path);
    if (!_box.contains(RecordKeys::duration(key)))
        return std::nullopt;
    const std::optional<QString> text = _box.read(RecordKeys::duration(key));
    return StoredDuration{text ? usableDuration(*text) : std::nullopt, _box.read(RecordKeys::durationSource(key))};
}

std::optional<double> FileFacts::duration(const QString &path) const
{
    const std::optional<QString> text = _box.read(RecordKeys::duration(getFileKey(path)));
    return text ? usableDuration(*text) : std::nullopt;
}

void FileFacts::putDuration(const QString &path, double seconds, const QString &source)
{
    const QString key = getFileKey(path);
    _box.putAll({{RecordKeys::duration(key), durationText(seconds)}, {RecordKeys::durationSource(key), source}});
}

void FileFacts::putDurationSource(const QString &path, const QString &source)
{
    _box.put(RecordKeys::durationSource(getFileKey(path)), source);
}

void FileFacts::forgetDuration(const QString &path)
{
    const QString key = getFileKey(path);
    _box.remove({RecordKeys::duration(key), RecordKeys::durationSource(key)});
}

std::optional<QString> FileFacts::language(const QString &path) const
{
    const std::optional<QString> code = _box.read(RecordKeys::language(getFileKey(path)));
    if (!code || code->isEmpty())
        return std::nullopt;
    return RecordLanguage::normalized(*code);
}

void FileFacts::putLanguage(const QString &path, const QString &language)
{
    _box.put(RecordKeys::language(getFileKey(path)), language);
}

bool FileFacts::isCorrected(const QString &path) const
{
    return _box.isOpen() && _box.contains(RecordKeys::corrected(getFileKey(path)));
}

void FileFacts::setCorrected(const QString &path, bool corrected)
{
    const QString key = RecordKeys::corrected(getFileKey(path));
    if (corrected)
        _box.put(key, QStringLiteral("1"));
    else if (_box.contains(key))
        _box.remove({key});
}

} // namespace quenlith
