/*
 * Lays out a download sheet on a DialogPanel: icon, title and detail, a progress bar with percent
 * text, source and target lines, and rows of buttons. The place buttons open the models folder or
 * choose a file; the others cancel or retry. show() sets all of it from one Look and stores the
 * folder that openFolder later opens. openFolder and askForModelFile run platform calls as
 * coroutines and turn their exceptions into a signal or a log line.
 */
#include "DownloadSheetView.h"

#include "DialogPanel.h"
#include "core/DiagnosticLog.h"
#include "core/Failure.h"
#include "platform/FileChooser.h"
#include "platform/Platform.h"
#include "ui/Theme.h"
#include "ui/widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace quenlith {

DownloadSheetView::DownloadSheetView(QWidget *parent)
    : QWidget(parent), _icon(new SymbolLabel(QString(), this)), _title(new QLabel(this)), _detail(new QLabel(this)),
      _bar(new QProgressBar(this)), _percent(new QLabel(this)), _source(new QLabel(this)), _target(new QLabel(this)),
      _openFolder(new QPushButton(tr("Open Folder"), this)), _chooseFile(new QPushButton(tr("Choose Model File…"), this)),
      _cancel(new QPushButton(tr("Cancel"), this)), _retry(new QPushButton(tr("Retry"), this))
{
    setMinimumSize(520, 280);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(this, true);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(10);
    _icon->setAlignment(Qt::AlignCenter);
    _icon->setFont(Theme::emojiFont(28));
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(Theme::font(15, QFont::Bold));
    _title->setObjectName(QStringLiteral("sheetTitle"));
    _detail->setAlignment(Qt::AlignCenter);
    _detail->setWordWrap(true);
    _detail->setProperty("muted", true);
    _detail->setObjectName(QStringLiteral("sheetDetail"));
    // The bar counts in thousandths, so a fraction maps onto 0 to 1000.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _percent->setAlignment(Qt::AlignCenter);
    _percent->setObjectName(QStringLiteral("sheetPercent"));
    // Selectable and focusable so the address and the folder can be copied with the mouse or the
    // keyboard.
    for (QLabel *place : {_source, _target}) {
        place->setWordWrap(true);
        place->setAlignment(Qt::AlignCenter);
        place->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        place->setFocusPolicy(Qt::StrongFocus);
    }
    _source->setObjectName(QStringLiteral("sheetSource"));
    _target->setObjectName(QStringLiteral("sheetTarget"));
    _source->setAccessibleDescription(tr("Download address"));
    _target->setAccessibleDescription(tr("Models folder"));
    // These object names select the textButton and primaryButton rules of Theme's style sheet.
    for (QPushButton *button : {_cancel, _openFolder, _chooseFile})
        button->setObjectName(QStringLiteral("textButton"));
    _retry->setObjectName(QStringLiteral("primaryButton"));
    auto *places = new QHBoxLayout;
    places->addStretch(1);
    places->addWidget(_openFolder);
    places->addWidget(_chooseFile);
    places->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_retry);
    buttons->addStretch(1);
    column->addWidget(_icon);
    column->addWidget(_title);
    column->addWidget(_detail);
    column->addSpacing(6);
    column->addWidget(_bar);
    column->addWidget(_percent);
    column->addWidget(_source);
    column->addWidget(_target);
    column->addLayout(places);
    column->addLayout(buttons);
    connect(_openFolder, &QPushButton::clicked, this, &DownloadSheetView::openFolder);
}

void DownloadSheetView::openFolder()
{
    // The coroutine takes a QPointer and a copy of the folder, because the widget may be gone when
    // the await resumes. The returned task is not kept.
    [](QPointer<DownloadSheetView> self, QString folder) -> QCoro::Task<> {
        QString failure;
        try {
            co_await Platform::fileManager().openFolder(folder);
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        // Only a live widget with a failure text emits folderNotOpened; a success emits nothing.
        if (self && !failure.isEmpty())
            emit self->folderNotOpened(failure);
    }(this, _folder);
}

// Parameters are taken by value so they outlive the coroutine's suspension. A failure is logged
// and yields no choice.
QCoro::Task<std::optional<QString>> DownloadSheetView::askForModelFile(QStringList extensions, QString kind)
{
    std::optional<QString> chosen;
    try {
        chosen = co_await Platform::fileChooser().chooseFile(extensions, kind);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("⚠️ Could not choose a model file: %1").arg(describe(error)));
    }
    // An empty path counts as no choice, so callers get nullopt for a failure or an empty path
    // alike.
    if (chosen && chosen->isEmpty())
        chosen.reset();
    co_return chosen;
}

void DownloadSheetView::show(const Look &look)
{
    _icon->setText(look.icon);
    _title->setText(look.title);
    _detail->setText(look.detail);
    _bar->setVisible(look.progress != Look::Progress::Hidden);
    // Unknown sets the range to 0..0, which QProgressBar shows as busy. Known restores 0..1000
    // first, so a fraction of 0.425 shows as 425. Hidden leaves the range and value as they were.
    if (look.progress == Look::Progress::Unknown) {
        _bar->setRange(0, 0); // runs without a known end
    } else if (look.progress == Look::Progress::Known) {
        _bar->setRange(0, 1000);
        _bar->setValue(int(look.fraction * 1000));
    }
    // Set again on every show so the bar takes the colours of the appearance now in use.
    _bar->setStyleSheet(Theme::progressBarStyle(3));
    _percent->setText(look.progressText);
    _percent->setVisible(!look.progressText.isEmpty());
    _source->setText(look.source);
    _source->setVisible(!look.source.isEmpty());
    _target->setText(look.target);
    _target->setVisible(!look.target.isEmpty());
    // Kept for openFolder, which reads it when the button is clicked.
    _folder = look.folder;
    _openFolder->setVisible(look.offersPlaces);
    _chooseFile->setVisible(look.offersPlaces);
    _cancel->setVisible(look.offersCancel);
    _retry->setVisible(look.offersRetry);
    setAccessibleName(look.title);
}

} // namespace quenlith
