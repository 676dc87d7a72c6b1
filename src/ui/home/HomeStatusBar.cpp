/*
 * The status bar along the bottom of the home page. It reads HomePageState and the transcription
 * service to build a left activity text, a centre progress line with a progress bar and an ETA,
 * and a right file count, and `refresh` redraws all of them on each status, library or theme
 * announcement. The bar slides in and out by animating its maximum height between 0 and 32, and
 * hides itself once a collapse finishes. While a centre line is shown, a one-second timer rewrites
 * only the ETA text between announcements.
 */
#include "HomeStatusBar.h"

#include "HomePageState.h"
#include "core/DiagnosticLog.h"
#include "services/TranscriptionService.h"
#include "store/StoreNames.h"
#include "store/StoreRegistry.h"
#include "ui/Theme.h"
#include "ui/widgets/GlassContainer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>

namespace quenlith::home {

namespace {
// The height the bar grows to when shown; collapsed, it is 0.
constexpr int kShownHeight = 32;
}

HomeStatusBar::HomeStatusBar(HomePageState &state, QWidget *parent)
    : QWidget(parent), _state(state), _left(new QLabel(this)), _centre(new QLabel(this)), _progress(new QProgressBar(this)),
      _eta(new QLabel(this)), _right(new QLabel(this)), _height(new QPropertyAnimation(this, "maximumHeight", this))
{
    setObjectName(QStringLiteral("statusBar"));
    // The bar starts collapsed, and `refresh` decides whether to open it, animating up from this
    // 0.
    setMaximumHeight(0);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 2, 16, 0);
    row->setSpacing(10);
    for (QLabel *label : {_left, _centre, _eta, _right}) {
        label->setFont(Theme::font(9.5));
        label->setProperty("muted", true);
    }
    _left->setObjectName(QStringLiteral("statusLeft"));
    _centre->setObjectName(QStringLiteral("statusCentre"));
    _right->setObjectName(QStringLiteral("statusRight"));
    _progress->setFixedSize(120, 4);
    _progress->setTextVisible(false);
    // A 0..1000 range lets `refresh` set fractional progress as integers: 3 of 8 files gives 375.
    _progress->setRange(0, 1000);
    row->addWidget(_left, 1);
    row->addWidget(_centre);
    row->addWidget(_progress);
    row->addWidget(_eta);
    row->addWidget(_right, 1, Qt::AlignRight | Qt::AlignVCenter);
    _height->setDuration(300);
    _height->setEasingCurve(QEasingCurve::InOutQuad);
    // Collapsed, the bar is gone for assistive technologies as well.
    connect(_height, &QPropertyAnimation::finished, this, [this] { setVisible(_shown); });
    setVisible(false);
    // The ETA changes with time even when no state is announced, so it is re-read every second;
    // `refresh` starts and stops this ticker.
    _etaTicker.setInterval(1000);
    connect(&_etaTicker, &QTimer::timeout, this,
            [this] { _eta->setText(QStringLiteral("ETA: ") + _state.timeEstimate().text()); });
    connect(&state, &HomePageState::statusChanged, this, &HomeStatusBar::refresh);
    connect(&state, &HomePageState::libraryChanged, this, &HomeStatusBar::refresh);
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &HomeStatusBar::refresh);
    // The first refresh fills the texts and, if transcriptions are already stored, starts the
    // opening slide.
    refresh();
}

QString HomeStatusBar::leftText() const
{
    // A status message wins over the activity flags. After it, scanning comes before transcribing,
    // transcribing before exporting, and otherwise the text is "Ready".
    if (_state._statusMessage)
        return *_state._statusMessage;
    if (_state._isScanning)
        return QStringLiteral("Scanning folder...");
    if (_state._isTranscribing)
        return QStringLiteral("Processing...");
    if (_state._isExporting)
        return QStringLiteral("Exporting...");
    return QStringLiteral("Ready");
}

QString HomeStatusBar::centreText() const
{
    // Export progress takes precedence. Otherwise, and only during a transcription, the first
    // queue entry in processing state is named, and its position is the completed count plus one:
    // 2 completed of 5 gives "(3 of 5)".
    if (_state._exportProgress)
        return QStringLiteral("Exporting %1: %2 of %3")
            .arg(_state._exportProgress->kind)
            .arg(_state._exportProgress->done)
            .arg(_state._exportProgress->total);
    if (!_state._isTranscribing)
        return QString();
    const TranscriptionService &service = _state.transcriptionService();
    const QList<std::shared_ptr<VideoFile>> queue = service.queue();
    for (const auto &entry : queue) {
        if (entry->status == TranscriptionStatus::processing)
            return QStringLiteral("Transcribing: %1 (%2 of %3)")
                .arg(entry->name())
                .arg(service.completedFiles() + 1)
                .arg(queue.size());
    }
    // No entry is processing, for example between files, so the centre line is empty.
    return QString();
}

QString HomeStatusBar::rightText() const
{
    // Nothing is shown for an empty queue. Otherwise the text reads "1 file" or "4 files", with "
    // in project" added only while transcribing.
    const qsizetype n = _state.transcriptionService().queue().size();
    if (n < 1)
        return QString();
    QString text = QStringLiteral("%1 file%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    if (_state._isTranscribing)
        text += QStringLiteral(" in project");
    return text;
}

void HomeStatusBar::refresh()
{
    // The bar shows while a transcription or export runs. Otherwise it shows as long as the
    // transcriptions store has at least one record, and a store that is not found counts as none.
    bool show = _state._isTranscribing || _state._isExporting;
    if (!show) {
        const RecordStore *transcriptions = _state.stores().find(StoreNames::kTranscriptions);
        show = transcriptions && transcriptions->count() > 0;
    }
    // Only a change of visibility starts the animation, and it restarts from the current height,
    // so a slide cut short turns back smoothly. Showing makes the widget visible first so the
    // growth can be seen; hiding leaves that to the finished handler.
    if (show != _shown) {
        _shown = show;
        if (show)
            setVisible(true);
        _height->stop();
        _height->setStartValue(maximumHeight());
        _height->setEndValue(show ? kShownHeight : 0);
        _height->start();
    }
    _left->setText(leftText());
    const QString centre = centreText();
    _centre->setText(centre);
    _centre->setVisible(!centre.isEmpty());
    _progress->setVisible(!centre.isEmpty());
    // The ETA belongs to transcription, so export progress hides it.
    _eta->setVisible(!centre.isEmpty() && !_state._exportProgress);
    if (_state._exportProgress) {
        // max(1, total) keeps a zero total from dividing by zero.
        _progress->setValue(int(1000.0 * _state._exportProgress->done / std::max(1, _state._exportProgress->total)));
    } else if (!centre.isEmpty()) {
        const TranscriptionService &service = _state.transcriptionService();
        const qsizetype n = service.queue().size();
        // The file in process counts as done: 2 completed of 4 gives 750.
        _progress->setValue(int(1000.0 * (service.completedFiles() + 1) / std::max<qsizetype>(1, n)));
        _eta->setText(QStringLiteral("ETA: ") + _state.timeEstimate().text());
    }
    // The ticker runs only while a centre line is shown.
    if (centre.isEmpty())
        _etaTicker.stop();
    else if (!_etaTicker.isActive())
        _etaTicker.start();
    _right->setText(rightText());
    // The style is set again on every refresh, so a theme change reaches the bar.
    _progress->setStyleSheet(Theme::progressBarStyle(2));
    // The accessible name joins the non-empty texts with a middle dot.
    QStringList parts{leftText(), centre, _right->text()};
    parts.removeAll(QString());
    setAccessibleName(parts.join(QStringLiteral(" · ")));
}

void HomeStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The glass rectangle is widened by one pixel at the left, right and bottom, so those edges
    // fall outside the widget.
    GlassContainer::paintGlass(painter, QRectF(rect()).adjusted(-1, 0, 1, 1), 0, Theme::palette().glassFill, false);
}

} // namespace quenlith::home
