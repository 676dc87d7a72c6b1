/*
 * Shows a short introduction as pages that slide sideways inside a pages area, with progress bars
 * above them and Previous and Next buttons below. Page turns come from the buttons, the arrow-key
 * shortcuts and horizontal mouse drags, and all of them go through showPage. That method starts
 * the slide animation, sets the current index and redraws the bars and buttons. When a slide ends,
 * or the widget is resized, layoutPages snaps every page to full size and shows only the current
 * one. Pressing the forward button on the last page stores the completion setting and calls the
 * completion callback once.
 */
#include "OnboardingScreen.h"

#include "core/DiagnosticLog.h"
#include "ui/widgets/SymbolLabel.h"
#include "core/Failure.h"
#include "services/records/AppSettings.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quenlith {

namespace {

// Minimum horizontal travel in pixels between press and release for a drag to count as a swipe; a
// drag of 59 px does nothing.
constexpr int kSwipeDistance = 60;
// Length of one page slide in milliseconds, used for both pages' moves.
constexpr int kSlideMs = 300;

// Builds one page: stretches above and below centre the icon, headline and text vertically, and
// the text is held at a fixed 520 px width.
QWidget *makePage(const QString &icon, const QString &headline, const QString &text, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(48, 48, 48, 48);
    column->addStretch(1);
    auto *iconLabel = new SymbolLabel(icon, page);
    iconLabel->setFont(Theme::font(80 * 0.75));
    iconLabel->setAlignment(Qt::AlignCenter);
    auto *headlineLabel = new QLabel(headline, page);
    headlineLabel->setObjectName(QStringLiteral("headline"));
    headlineLabel->setFont(Theme::font(22, QFont::Bold));
    headlineLabel->setAlignment(Qt::AlignCenter);
    headlineLabel->setWordWrap(true);
    auto *textLabel = new QLabel(text, page);
    textLabel->setFont(Theme::font(13));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    textLabel->setFixedWidth(520);
    // Pages are placed by hand during the slide, so give the wrapped text its full height.
    textLabel->setMinimumHeight(textLabel->heightForWidth(520));
    textLabel->setProperty("muted", true);
    column->addWidget(iconLabel);
    column->addSpacing(24);
    column->addWidget(headlineLabel);
    column->addSpacing(16);
    column->addWidget(textLabel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

OnboardingScreen::OnboardingScreen(AppSettings &settings, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent), _settings(settings), _onComplete(std::move(onComplete))
{
    // The buttons take the focus; the arrow keys turn the pages wherever it is
    // inside (a button would take them to move the focus).
    setFocusPolicy(Qt::NoFocus);
    // Right goes to the next page and Left to the previous one. With the
    // WidgetWithChildrenShortcut context, they fire whenever the focus is on this screen or on any
    // widget inside it.
    for (const auto &[key, turn] : {std::pair{Qt::Key_Right, &OnboardingScreen::_nextPage},
                                    std::pair{Qt::Key_Left, &OnboardingScreen::_previousPage}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, turn);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 28);

    auto *bars = new QHBoxLayout;
    bars->setSpacing(8);
    _pagesArea = new QWidget(this);
    _pages = {makePage(QStringLiteral("🎙️"), QStringLiteral("Welcome to Quenlith"),
                       QStringLiteral("Transform your audio and video files into accurate transcriptions with "
                                      "AI-powered speech recognition."),
                       _pagesArea),
              makePage(QStringLiteral("⏱️"), QStringLiteral("Fast & Accurate"),
                       QStringLiteral("Get transcriptions in minutes, not hours. Our advanced AI technology ensures "
                                      "high accuracy across multiple languages."),
                       _pagesArea)};
    // One bar per page, named by its index; redrawControls later lights bar i when i is at or
    // below the current page.
    for (int i = 0; i < _pages.size(); ++i) {
        auto *bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("progressBar%1").arg(i));
        bar->setFixedHeight(4);
        _progressBars.append(bar);
        bars->addWidget(bar, 1);
    }
    column->addLayout(bars);
    column->addWidget(_pagesArea, 1);

    auto *controls = new QHBoxLayout;
    _previousButton = new QPushButton(QStringLiteral("Previous"), this);
    _previousButton->setObjectName(QStringLiteral("textButton"));
    _previousButton->setCursor(Qt::PointingHandCursor);
    _nextButton = new QPushButton(QStringLiteral("Next"), this);
    _nextButton->setObjectName(QStringLiteral("primaryButton"));
    _nextButton->setCursor(Qt::PointingHandCursor);
    _nextButton->setMinimumWidth(140);
    // Return presses the focused button, as in a dialog.
    _previousButton->setAutoDefault(true);
    _nextButton->setAutoDefault(true);
    controls->addWidget(_previousButton);
    controls->addStretch(1);
    controls->addWidget(_nextButton);
    column->addLayout(controls);

    connect(_previousButton, &QPushButton::clicked, this, &OnboardingScreen::_previousPage);
    // The forward button goes through forwardPressed rather than _nextPage, so on the last page it
    // finishes. The arrow keys and swipes just stop at the last page.
    connect(_nextButton, &QPushButton::clicked, this, &OnboardingScreen::forwardPressed);
    redrawControls();
    // Bar colours are set as inline style sheets taken from the palette, so they must be redrawn
    // whenever the theme changes.
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &OnboardingScreen::redrawControls);
}

void OnboardingScreen::_nextPage()
{
    // On the last page this does nothing, so Right and a leftward swipe never finish the
    // introduction.
    if (_currentPage < _pages.size() - 1)
        showPage(_currentPage + 1);
}

void OnboardingScreen::forwardPressed()
{
    // Only the forward button finishes the introduction, on its last page.
    if (_currentPage < _pages.size() - 1)
        _nextPage();
    else
        finish();
}

void OnboardingScreen::_previousPage()
{
    if (_currentPage > 0)
        showPage(_currentPage - 1);
}

void OnboardingScreen::showPage(int index)
{
    // The same page or an out-of-range index is ignored, so repeated presses at either end start
    // no animation.
    if (index == _currentPage || index < 0 || index >= _pages.size())
        return;
    // Going forward, the new page enters from the right and the old one leaves to the left; going
    // back mirrors this. With a 600 px area, going from page 0 to page 1 places page 1 at x 600
    // and slides page 0 to x -600.
    const int direction = index > _currentPage ? 1 : -1;
    QWidget *from = _pages[_currentPage];
    QWidget *to = _pages[index];
    const int width = _pagesArea->width();
    // A slide still running is cut short, and its end must not hide a page
    // shown since: the new slide starts from where the pages are now.
    if (_slide) {
        disconnect(_slide, nullptr, this, nullptr);
        _slide->stop();
    }
    for (QWidget *page : std::as_const(_pages))
        if (page != from && page != to)
            page->hide();
    // A page that is still visible because it was caught mid-slide keeps its current position and
    // moves on from there. Only a hidden page is placed off-screen on the entering side.
    if (!to->isVisible())
        to->setGeometry(direction * width, 0, width, _pagesArea->height());
    to->show();

    // Both moves run in parallel with the same duration and easing. The group is parented to this
    // screen and deletes itself when it stops.
    auto *slide = new QParallelAnimationGroup(this);
    for (auto [page, endX] : {std::pair{from, -direction * width}, std::pair{to, 0}}) {
        auto *move = new QPropertyAnimation(page, "pos", slide);
        move->setDuration(kSlideMs);
        move->setEasingCurve(QEasingCurve::OutCubic);
        move->setEndValue(QPoint(endX, 0));
        slide->addAnimation(move);
    }
    // When the slide finishes, layoutPages resets the geometry and hides the page that left.
    connect(slide, &QAbstractAnimation::finished, this, &OnboardingScreen::layoutPages);
    // Kept so that a later turn can detach this slide's finished connection and stop it first.
    _slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);

    // The index changes when the slide starts, not when it ends, so the controls and pageChanged
    // already show the target page while it moves.
    _currentPage = index;
    redrawControls();
    emit pageChanged(index);
}

void OnboardingScreen::redrawControls()
{
    for (int i = 0; i < _progressBars.size(); ++i) {
        // With two pages, on page 0 the first bar is lit and the second uses the track colour; on
        // page 1 both are lit.
        const bool lit = i <= _currentPage;
        _progressBars[i]->setProperty("lit", lit);
        _progressBars[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                            .arg(Theme::colorName(lit ? Theme::palette().accent : Theme::palette().track)));
    }
    if (_currentPage == 0 && _previousButton->hasFocus())
        _nextButton->setFocus(Qt::OtherFocusReason); // not lost with the hidden button
    // Previous is hidden on the first page, and on the last page the forward button is relabelled
    // "Get Started".
    _previousButton->setVisible(_currentPage > 0);
    _nextButton->setText(_currentPage == _pages.size() - 1 ? QStringLiteral("Get Started") : QStringLiteral("Next"));
}

void OnboardingScreen::layoutPages()
{
    for (int i = 0; i < _pages.size(); ++i) {
        // Every page is put back at the origin with the area's full size, which also clears the
        // off-screen x positions left by a slide.
        _pages[i]->setGeometry(0, 0, _pagesArea->width(), _pagesArea->height());
        _pages[i]->setVisible(i == _currentPage);
    }
}

void OnboardingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize during a slide snaps the pages into their final place at once.
    layoutPages();
}

void OnboardingScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The introduction starts on its forward button: Return goes on.
    if (!isAncestorOf(QApplication::focusWidget()))
        _nextButton->setFocus(Qt::OtherFocusReason);
}

void OnboardingScreen::mousePressEvent(QMouseEvent *event)
{
    // Stored so that mouseReleaseEvent can measure how far the pointer moved.
    _pressPosition = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void OnboardingScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // A horizontal swipe changes the page.
    const int dx = event->position().toPoint().x() - _pressPosition.x();
    // dx is the release x minus the press x. A drag of 60 px or more to the left (dx -60) goes
    // forward, and a drag of 60 px or more to the right goes back; vertical movement is ignored.
    if (dx <= -kSwipeDistance)
        _nextPage();
    else if (dx >= kSwipeDistance)
        _previousPage();
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<> OnboardingScreen::finish()
{
    // _finishing is never reset, so any later call returns at once and the setting write and the
    // callback run at most once.
    if (_finishing)
        co_return;
    _finishing = true;
    // self is checked before the callback, so the callback is skipped if this screen no longer
    // exists at that point.
    QPointer<OnboardingScreen> self(this);
    try {
        _settings.set(Setting::OnboardingComplete, true);
    } catch (const std::exception &error) {
        // The introduction still hands over; it shows again at the next start.
        logLine(QStringLiteral("⚠️ Could not store onboarding_complete: %1").arg(describe(error)));
    }
    // The callback is also skipped when it is empty, while the setting has been written either
    // way.
    if (self && _onComplete)
        _onComplete();
}

} // namespace quenlith
