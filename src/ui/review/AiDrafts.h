#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace quenlith::review {

enum class AiKind { summary, translation };

// A summary or translation of one file being written: the text so far and,
// for a long transcript, the stage the run is in.
struct AiDraft {
    QString language; // a translation's language code (empty for a summary)
    QString text;
    QString stage;
    bool stopping = false; // cancelled; ends at the run's next step
};

// What became of the last run of a file's tab that gave no text (failed or
// cancelled), for the tab to say until its next run starts.
struct AiNotice {
    QString text;
    bool failed = false; // else cancelled
};

// The summaries and translations being written from the AI tabs, one per
// file and kind, so a tab can follow the selection while a run goes on, and
// why a tab's last run gave no text. The runs write here; the tabs read and listen.
class AiDrafts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool has(AiKind kind, const QString &path) const { return drafts(kind).contains(path); }
    std::optional<AiDraft> draft(AiKind kind, const QString &path) const;
    // Any draft of the file, either kind.
    bool anyFor(const QString &path) const { return has(AiKind::summary, path) || has(AiKind::translation, path); }

    void begin(AiKind kind, const QString &path, const QString &language);
    void grow(AiKind kind, const QString &path, const QString &text);
    void setStage(AiKind kind, const QString &path, const QString &stage);
    void markStopping(AiKind kind, const QString &path);
    // Ends the draft; what it held.
    std::optional<AiDraft> finish(AiKind kind, const QString &path);

    // A translation's notice belongs to its language, as its text does.
    AiNotice notice(AiKind kind, const QString &path, const QString &languageCode) const;
    void setNotice(AiKind kind, const QString &path, const QString &languageCode, const AiNotice &notice);

signals:
    // A draft began or ended.
    void draftsChanged(review::AiKind kind, const QString &path);
    // A draft's text or stage grew.
    void draftGrew(review::AiKind kind, const QString &path);

private:
    const QHash<QString, AiDraft> &drafts(AiKind kind) const { return kind == AiKind::summary ? _summaries : _translations; }
    QHash<QString, AiDraft> &drafts(AiKind kind) { return kind == AiKind::summary ? _summaries : _translations; }

    static QString noticeKey(AiKind kind, const QString &path, const QString &languageCode);

    QHash<QString, AiDraft> _summaries;
    QHash<QString, AiDraft> _translations;
    QHash<QString, AiNotice> _notices; // by noticeKey()
};

} // namespace quenlith::review
