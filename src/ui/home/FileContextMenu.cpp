/*
 * Builds the file list's context menus and carries out their entries on the page state. Each menu
 * is created on the anchor widget and deletes itself when closed. Each entry runs its work 100 ms
 * later through a single-shot timer, so the work runs after the menu has closed. Revealing in the
 * file manager is awaited, and a failure becomes a message. Removing a file updates the queue, the
 * ticks, the selection and the player.
 */
#include "FileContextMenu.h"

#include "HomePageState.h"
#include "core/Failure.h"
#include "platform/Platform.h"
#include "services/TranscriptionService.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace quenlith::home {

FileContextMenu::FileContextMenu(HomePageState &state, QWidget *anchor, QObject *parent)
    : QObject(parent), _state(state), _anchor(anchor)
{
}

void FileContextMenu::_showFileContextMenu(const QPoint &globalPosition, const QString &path)
{
    auto *menu = new QMenu(_anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Each action is bound to this object and each timer to self, so neither fires once this
    // object has been destroyed.
    QPointer<FileContextMenu> self(this);
    // Each entry acts a moment after the menu closed, as the menu asks.
    menu->addAction(Icons::icon(Icons::Glyph::Folder, Theme::palette().text), QStringLiteral("Show in File Manager"), this,
                    [self, path] { QTimer::singleShot(100, self, [self, path] { self->_openFileInFinder(path); }); });
    menu->addAction(Icons::icon(Icons::Glyph::Trash, Theme::palette().danger), QStringLiteral("Remove from List"), this,
                    [self, path] { QTimer::singleShot(100, self, [self, path] { self->_removeFileFromList(path); }); });
    menu->popup(globalPosition);
}

void FileContextMenu::_showRootFolderContextMenu(const QPoint &globalPosition, const QString &folder)
{
    auto *menu = new QMenu(_anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FileContextMenu> self(this);
    menu->addAction(Icons::icon(Icons::Glyph::Folder, Theme::palette().text), QStringLiteral("Show in File Manager"), this,
                    [self, folder] { QTimer::singleShot(100, self, [self, folder] { self->_openFolderInSystem(folder); }); });
    menu->popup(globalPosition);
}

QCoro::Task<> FileContextMenu::_openFileInFinder(QString path)
{
    // The object may be destroyed during the file manager call, so self is checked before _state
    // is used.
    QPointer<FileContextMenu> self(this);
    QString failure;
    try {
        co_await Platform::fileManager().revealFile(path);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // Nothing is said when the call succeeds.
    if (self && !failure.isEmpty())
        _state._showMessage(QStringLiteral("Failed to open file in the file manager: %1").arg(failure));
}

QCoro::Task<> FileContextMenu::_openFolderInSystem(QString folder)
{
    QPointer<FileContextMenu> self(this);
    QString failure;
    try {
        co_await Platform::fileManager().openFolder(folder);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (self && !failure.isEmpty())
        _state._showMessage(QStringLiteral("Failed to open folder: %1").arg(failure));
}

void FileContextMenu::_removeFileFromList(const QString &path)
{
    // Only a file being transcribed right now is kept; queued, failed or finished files can go.
    for (const auto &entry : _state.transcriptionService().queue()) {
        if (entry->file == path && entry->status == TranscriptionStatus::processing) {
            _state._showMessage(QStringLiteral("This file is being transcribed; remove it when that has finished"));
            return;
        }
    }
    _state.transcriptionService().removeFileFromQueue(path);
    // setSelection emits only when the ticked set really changed.
    QSet<QString> ticks = _state._selectedFiles;
    ticks.remove(path);
    _state.setSelection(std::move(ticks));
    // Removing the shown file clears its viewed language and model. If its audio is loaded, the
    // player is released before the selection is cleared.
    if (_state._selectedFilePath == path) {
        _state._viewedLanguage.reset();
        _state._viewedModel.reset();
        if (_state._loadedAudioPath == path)
            _state.releasePlayer(); // nothing may play on without its controls
        _state.setSelectedFile(std::nullopt);
    }
    _state._showMessage(QStringLiteral("File removed from list"));
}

} // namespace quenlith::home
