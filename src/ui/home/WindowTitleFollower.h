#pragma once

#include <QObject>

class QWidget;

namespace quenlith::home {

class HomePageState;

// While a transcription runs, the window's title names the file and how far
// it is ("Quenlith — lesson.mp4 (42%)"), so the work shows in the task list.
class WindowTitleFollower : public QObject {
    Q_OBJECT
public:
    WindowTitleFollower(HomePageState &state, QWidget *page, QObject *parent = nullptr);

    static QString titleFor(const HomePageState &state);

private:
    void refresh();

    HomePageState &_state;
    QWidget *_page;
};

} // namespace quenlith::home
