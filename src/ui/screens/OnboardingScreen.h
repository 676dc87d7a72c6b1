#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class QPushButton;
class QFrame;

namespace quenlith {

class StoreRegistry;

// The two-page first-run introduction. Finishing it stores
// onboarding_complete = "true" in the settings store, then calls onComplete.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    OnboardingScreen(StoreRegistry &stores, std::function<void()> onComplete, QWidget *parent = nullptr);

    int currentPage() const { return _currentPage; }
    int pageCount() const { return int(_pages.size()); }

signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _nextPage();
    void _previousPage();
    void showPage(int index);
    void redrawControls();
    void layoutPages();
    QCoro::Task<> finish();

    StoreRegistry &_stores;
    std::function<void()> _onComplete;
    int _currentPage = 0;
    bool _finishing = false;
    QPoint _pressPosition;
    QWidget *_pagesArea = nullptr;
    QList<QWidget *> _pages;
    QList<QFrame *> _progressBars;
    QPushButton *_previousButton = nullptr;
    QPushButton *_nextButton = nullptr;
};

} // namespace quenlith
