#include "CompactModels.h"

#include "ModelFiles.h"
#include "core/DiagnosticLog.h"
#include "engine/ModelQuantizer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace quenlith {

namespace {

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 0);
}

// The size the mark says the copy has; none when there is no readable mark.
std::optional<qint64> markedSize(const QString &modelPath)
{
    QFile mark(CompactModels::markPath(modelPath));
    if (!mark.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const qint64 size = mark.readAll().trimmed().toLongLong(&number);
    return number && size > 0 ? std::optional<qint64>(size) : std::nullopt;
}

} // namespace

bool CompactModels::isCompacted(SpeechModel model)
{
    return model == SpeechModel::small || model == SpeechModel::medium || model == SpeechModel::large;
}

QString CompactModels::copyPath(const QString &modelPath)
{
    QString path = modelPath;
    if (path.endsWith(QStringLiteral(".bin")))
        path.chop(4);
    return path + QStringLiteral("-q8_0.bin");
}

QString CompactModels::markPath(const QString &modelPath)
{
    return copyPath(modelPath) + QStringLiteral(".size");
}

QString CompactModels::fileToLoad(SpeechModel model, const QString &modelPath)
{
    if (!isCompacted(model))
        return modelPath;
    // While it is made, the copy has its final name only once whole, and its
    // mark only after that.
    const QFileInfo copy(copyPath(modelPath));
    const std::optional<qint64> size = markedSize(modelPath);
    return copy.isFile() && size && copy.size() == *size ? copy.absoluteFilePath() : modelPath;
}

void CompactModels::discard(const QString &modelPath)
{
    QFile::remove(markPath(modelPath));
    QFile::remove(copyPath(modelPath));
}

QCoro::Task<> CompactModels::makeIfMissing(SpeechModel model, QString modelPath)
{
    if (!isCompacted(model) || _making.contains(model))
        co_return;
    if (fileToLoad(model, modelPath) != modelPath) // whole already
        co_return;
    // Only from a file the app checked against its published SHA-1.
    if (!QFileInfo::exists(ModelFiles::verifiedMarkPath(modelPath)))
        co_return;
    const QString copy = copyPath(modelPath);
    if (QFileInfo::exists(copy) || QFileInfo::exists(markPath(modelPath)))
        logLine(QStringLiteral("⚠️ The compact copy of the %1 model is damaged or incomplete; making it again").arg(modelInfo(model).name));
    QFile::remove(copy);
    QFile::remove(markPath(modelPath));

    QPointer<CompactModels> self(this);
    _making.insert(model);
    logLine(QStringLiteral("🗜️ Making a compact copy (q8_0) of the %1 model in the background...").arg(modelInfo(model).name));
    // What a run ended before its end left, and this run's own partial file.
    const QString partial = copy + QStringLiteral(".part");
    QFile::remove(partial);
    const ModelQuantizer::Outcome outcome = co_await ModelQuantizer::toQ8(modelPath, partial);
    if (!self) {
        QFile::remove(partial);
        co_return;
    }
    _making.remove(model);
    const qint64 written = QFileInfo(partial).size();
    if (!outcome.succeeded || written <= 0) {
        QFile::remove(partial);
        logLine(QStringLiteral("⚠️ Could not make the compact copy of the %1 model; the f16 model is used: %2")
                    .arg(modelInfo(model).name, outcome.output.right(500)));
        co_return;
    }
    QFile mark(markPath(modelPath));
    QFile::remove(copy); // one made meanwhile without its mark
    if (!QFile::rename(partial, copy) || !mark.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        mark.write(QByteArray::number(written)) < 0 || !mark.flush()) {
        QFile::remove(partial);
        QFile::remove(copy);
        mark.remove();
        logLine(QStringLiteral("⚠️ Could not store the compact copy of the %1 model; the f16 model is used").arg(modelInfo(model).name));
        co_return;
    }
    logLine(QStringLiteral("✅ Compact copy of the %1 model ready: %2 on disk (f16: %3), used from the next start of the engine")
                .arg(modelInfo(model).name, megabytes(written), megabytes(QFileInfo(modelPath).size())));
    emit made(model);
}

} // namespace quenlith
