#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;

namespace quenlith::home {

class HomePageState;

// The bottom bar of the library pane: Add Folder (filled) and Add File
// (outlined), side by side. Both are disabled while a folder is scanned (Add
// Folder then reads "Scanning..." beside a spinner) and while a transcription
// or an export runs, which adding would pull the files from under.
class AddMediaBar : public QWidget {
    Q_OBJECT
public:
    explicit AddMediaBar(HomePageState &state, QWidget *parent = nullptr);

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

    HomePageState &_state;
    QPushButton *_addFolder;
    QPushButton *_addFile;
    QTimer _spinner;
    int _angle = 0;
};

} // namespace quenlith::home
