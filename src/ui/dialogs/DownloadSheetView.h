#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quenlith {

// The face of a sheet that downloads models: a sign, a title, what is going
// on, a progress bar, the addresses the files come from and the folder they
// go into (both selectable), and the ways on: Open Folder (opened here),
// Choose Model File…, Cancel and Retry. What it says and which ways are
// open are set whole through show(); the sheets that use it say what the
// other buttons do.
class DownloadSheetView : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        QString title;
        QString detail;
        enum class Progress { Hidden, Unknown, Known };
        Progress progress = Progress::Hidden;
        double fraction = 0.0;   // with Known
        QString progressText;    // under the bar; none when empty
        QString source;          // where from; hidden when empty
        QString target;          // where to; hidden when empty
        QString folder;          // what Open Folder opens
        bool offersPlaces = false; // Open Folder and Choose Model File…
        bool offersCancel = false;
        bool offersRetry = false;
    };

    explicit DownloadSheetView(QWidget *parent = nullptr);

    void show(const Look &look);

    QPushButton *chooseFileButton() const { return _chooseFile; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *retryButton() const { return _retry; }

protected:
    // A model file chosen by the person (files ending in one of
    // `extensions`); none when they chose nothing or no chooser opened.
    static QCoro::Task<std::optional<QString>> askForModelFile(QStringList extensions, QString kind);

signals:
    // Open Folder could not open the folder, for `reason`.
    void folderNotOpened(const QString &reason);

private:
    void openFolder();

    QString _folder;
    QLabel *_icon;
    QLabel *_title;
    QLabel *_detail;
    QProgressBar *_bar;
    QLabel *_percent;
    QLabel *_source;
    QLabel *_target;
    QPushButton *_openFolder;
    QPushButton *_chooseFile;
    QPushButton *_cancel;
    QPushButton *_retry;
};

} // namespace quenlith
