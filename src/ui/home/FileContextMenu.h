#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>

namespace quenlith::home {

class HomePageState;

// The file list's context menus: a file ("Show in File Manager", "Remove
// from List") and the root folder ("Show in File Manager").
class FileContextMenu : public QObject {
    Q_OBJECT
public:
    explicit FileContextMenu(HomePageState &state, QWidget *anchor, QObject *parent = nullptr);

    void _showFileContextMenu(const QPoint &globalPosition, const QString &path);
    void _showRootFolderContextMenu(const QPoint &globalPosition, const QString &folder);
    QCoro::Task<> _openFileInFinder(QString path);
    QCoro::Task<> _openFolderInSystem(QString folder);
    void _removeFileFromList(const QString &path);

private:
    HomePageState &_state;
    QWidget *_anchor;
};

} // namespace quenlith::home
