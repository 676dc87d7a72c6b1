#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

namespace quenlith {

struct VideoFile;
class RecordStore;

namespace home {

class HomePageState;

// Adding media: Add File, Add Folder and files or folders dropped on the
// library. Each replaces the project: the service's queue is emptied and
// filled with the new files, in the order they are found, as they are found.
class MediaAdder : public QObject {
    Q_OBJECT
public:
    // The accepted extensions, lower case, without the dot.
    static const QStringList &extensions();
    static bool isAcceptedMedia(const QString &path);

    explicit MediaAdder(HomePageState &state, QObject *parent = nullptr);

    QCoro::Task<> _selectFile();
    QCoro::Task<> _selectFolder();
    // What was dropped: one folder opens as Add Folder does; media files
    // become the project as Add File does for one.
    QCoro::Task<> addDropped(QStringList paths);

    // The media below `folder`, following symbolic links, each folder once.
    // Found entries are handed to `found` in batches as the scan goes.
    QCoro::Task<QList<std::shared_ptr<VideoFile>>> _scanForVideos(
        QString folder, std::function<void(const QList<std::shared_ptr<VideoFile>> &)> found);

private:
    QCoro::Task<> openFolder(QString folder);
    QCoro::Task<> openFiles(QStringList files);
    QCoro::Task<RecordStore *> metadataStore();
    bool isBusy() const;

    HomePageState &_state;
};

} // namespace home
} // namespace quenlith
