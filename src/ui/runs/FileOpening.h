#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace quenlith {
class Records;
class TranscriptionService;
} // namespace quenlith
namespace quenlith::library {
class LibraryState;
}
namespace quenlith::review {
class PlaybackController;
class ReviewState;
class TranscriptEditing;
} // namespace quenlith::review

namespace quenlith::runs {

// Opens a file of the list in the review pane: the language and model it is
// viewed with, and a fresh player unless the player already holds that file.
// An unsaved edit of another file is not dropped without asking.
class FileOpening : public QObject {
    Q_OBJECT
public:
    struct Parts {
        const TranscriptionService &service;
        const Records &records;
        review::ReviewState &review;
        library::LibraryState &library;
        review::PlaybackController &playback;
        review::TranscriptEditing &editing;
    };
    explicit FileOpening(const Parts &parts, QObject *parent = nullptr);

    QCoro::Task<> openFile(QString path);

private:
    Parts _parts;
};

} // namespace quenlith::runs
