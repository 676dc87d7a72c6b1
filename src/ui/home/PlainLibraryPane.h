#pragma once

#include <QWidget>

class QPushButton;
class QScrollArea;

namespace quenlith::home {

class HomePageState;
struct PageActions;

// The library pane without panels or the model-driven list: shown when the
// normal pane cannot be built. Two buttons and a plain list of cards.
class PlainLibraryPane : public QWidget {
    Q_OBJECT
public:
    PlainLibraryPane(HomePageState &state, PageActions &actions, QWidget *parent = nullptr);

private:
    void rebuild();
    QWidget *card(const QString &path, int indent);

    HomePageState &_state;
    PageActions &_actions;
    QPushButton *_selectFolder;
    QPushButton *_selectFile;
    QScrollArea *_scroll;
};

} // namespace quenlith::home
