#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;

namespace quenlith::library {

class LibraryState;

// The bottom bar of the library pane: Add Folder (filled) and Add File
// (outlined), side by side. Both are disabled while a folder is scanned (Add
// Folder then reads "Scanning..." beside a spinner) and while a transcription
// or an export runs, which adding would pull the files from under.
class AddMediaBar : public QWidget {
    Q_OBJECT
public:
    // The plain look names its buttons "Select Folder" and "Select File".
    enum class Look { Frosted, Plain };
    AddMediaBar(const LibraryState &library, Look look, QWidget *parent = nullptr);
    // A transcription or an export runs: the project must not be replaced meanwhile.
    void setWorkRunning(bool running);

    QPushButton *addFolderButton() const { return _addFolder; }
    QPushButton *addFileButton() const { return _addFile; }

signals:
    void addFolderRequested();
    void addFileRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void restyle();

    const LibraryState &_library;
    bool _workRunning = false;
    Look _look;
    QPushButton *_addFolder;
    QPushButton *_addFile;
    QTimer _spinner;
    int _angle = 0;
};

} // namespace quenlith::library
