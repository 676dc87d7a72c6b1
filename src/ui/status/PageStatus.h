#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace quenlith::status {

// What the page tells the person in passing: the status bar's own text, the
// progress of a bulk export, the short notice above the file list, floating
// messages and the green confirmation. Every part of the page reports here;
// the status bar, the notice and the page's message layer listen.
class PageStatus : public QObject {
    Q_OBJECT
public:
    struct ExportProgress {
        QString kind;
        int done = 0;
        int total = 0;
        bool operator==(const ExportProgress &) const = default;
    };

    explicit PageStatus(QObject *parent = nullptr);

    std::optional<QString> text() const { return _text; }
    void setText(std::optional<QString> text);
    // Shows `text` and takes it away after `ms`, unless another text came meanwhile.
    void setTextFor(const QString &text, int ms);

    std::optional<ExportProgress> exportProgress() const { return _exportProgress; }
    void setExportProgress(std::optional<ExportProgress> progress);

    std::optional<QString> sidebarNotice() const { return _sidebarNotice; }
    // The notice above the file list, for 3 seconds.
    void showSidebarNotice(const QString &text);

    // A short floating message at the bottom of the window (red for an error).
    void showMessage(const QString &text, bool error = false);
    // The green confirmation with a check mark, with an optional button.
    void showSuccess(const QString &text, const QString &actionLabel = QString(), std::function<void()> onAction = {});
    // A finished export: its confirmation, and "Export complete: <folder>" in
    // the status bar for 3 seconds.
    void showExportDone(const QString &message, const QString &actionLabel, std::function<void()> onAction,
                        const QString &folderPath);
    static QString exportCompleteText(const QString &message, const QString &folderPath);

    // After this nothing more is shown (the page is going away).
    void silence() { _silenced = true; }

signals:
    void textChanged();
    void exportProgressChanged();
    void sidebarNoticeChanged();
    void messageRequested(const QString &text, bool error);
    void successRequested(const QString &text, const QString &actionLabel, const std::function<void()> &action);

private:
    std::optional<QString> _text;
    QTimer _textTimer;
    QString _timedText;
    std::optional<ExportProgress> _exportProgress;
    std::optional<QString> _sidebarNotice;
    QTimer _noticeTimer;
    bool _silenced = false;
};

} // namespace quenlith::status
