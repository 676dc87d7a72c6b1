#include "PageStatus.h"

#include <QDir>
#include <QRegularExpression>

namespace quenlith::status {

PageStatus::PageStatus(QObject *parent) : QObject(parent)
{
    _textTimer.setSingleShot(true);
    connect(&_textTimer, &QTimer::timeout, this, [this] {
        if (_text == _timedText)
            setText(std::nullopt);
    });
    _noticeTimer.setSingleShot(true);
    _noticeTimer.setInterval(3000);
    connect(&_noticeTimer, &QTimer::timeout, this, [this] {
        _sidebarNotice.reset();
        emit sidebarNoticeChanged();
    });
}

void PageStatus::setText(std::optional<QString> text)
{
    if (text == _text)
        return;
    _text = std::move(text);
    emit textChanged();
}

void PageStatus::setTextFor(const QString &text, int ms)
{
    setText(text);
    _timedText = text;
    _textTimer.start(ms);
}

void PageStatus::setExportProgress(std::optional<ExportProgress> progress)
{
    if (progress == _exportProgress)
        return;
    _exportProgress = std::move(progress);
    emit exportProgressChanged();
}

void PageStatus::showSidebarNotice(const QString &text)
{
    _noticeTimer.start();
    if (_sidebarNotice == text)
        return;
    _sidebarNotice = text;
    emit sidebarNoticeChanged();
}

void PageStatus::showMessage(const QString &text, bool error)
{
    if (!_silenced)
        emit messageRequested(text, error);
}

void PageStatus::showSuccess(const QString &text, const QString &actionLabel, std::function<void()> onAction)
{
    if (!_silenced)
        emit successRequested(text, actionLabel, onAction);
}

void PageStatus::showExportDone(const QString &message, const QString &actionLabel, std::function<void()> onAction,
                                const QString &folderPath)
{
    if (_silenced)
        return;
    // A newer text cancels the older one's timer.
    setTextFor(exportCompleteText(message, folderPath), 3000);
    emit successRequested(message, actionLabel, onAction);
}

QString PageStatus::exportCompleteText(const QString &message, const QString &folderPath)
{
    QString name;
    if (!folderPath.isEmpty()) {
        name = QDir(folderPath).dirName();
    } else {
        static const QRegularExpression exportFolder(QStringLiteral("[^/]*_quenlith"));
        const QRegularExpressionMatch match = exportFolder.match(message);
        if (match.hasMatch()) {
            name = match.captured(0);
        } else if (message.contains(QStringLiteral("exported successfully"))) {
            name = QString(message).remove(QStringLiteral(" exported successfully!"));
        } else {
            name = QString(message)
                       .remove(QStringLiteral(" file(s)"))
                       .remove(QLatin1Char('!'))
                       .remove(QStringLiteral("Exported "));
        }
    }
    return QStringLiteral("Export complete: ") + name;
}

} // namespace quenlith::status
