#pragma once

#include <QWidget>

class QPushButton;
class QScrollArea;

namespace quenlith::home {

class HomePageState;
class MediaAdder;

// The library pane without panels or the model-driven list: shown when the
// normal pane cannot be built. Two buttons and a plain list of cards.
class PlainLibraryPane : public QWidget {
    Q_OBJECT
public:
    PlainLibraryPane(HomePageState &state, MediaAdder &adder, QWidget *parent = nullptr);

private:
    void rebuild();
    QWidget *card(const QString &path, int indent);

    HomePageState &_state;
    QPushButton *_selectFolder;
    QPushButton *_selectFile;
    QScrollArea *_scroll;
};

} // namespace quenlith::home
