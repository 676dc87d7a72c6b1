#pragma once

#include <QAbstractAnimation>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;
class QFrame;

namespace quenlith {

class AppSettings;

// The two-page first-run introduction. Finishing it stores
// onboarding_complete = "true" in the settings store, then calls onComplete.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    OnboardingScreen(AppSettings &settings, std::function<void()> onComplete, QWidget *parent = nullptr);

    int currentPage() const { return _currentPage; }
    int pageCount() const { return int(_pages.size()); }

signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // One page forward or back; nothing beyond the first or last page.
    void _nextPage();
    void _previousPage();
    // The forward button: the next page, or on the last page the end of the introduction.
    void forwardPressed();
    void showPage(int index);
    void redrawControls();
    void layoutPages();
    QCoro::Task<> finish();

    AppSettings &_settings;
    std::function<void()> _onComplete;
    int _currentPage = 0;
    bool _finishing = false;
    QPoint _pressPosition;
    QWidget *_pagesArea = nullptr;
    QList<QWidget *> _pages;
    QList<QFrame *> _progressBars;
    QPointer<QAbstractAnimation> _slide; // the page slide under way, if any
    QPushButton *_previousButton = nullptr;
    QPushButton *_nextButton = nullptr;
};

} // namespace quenlith
