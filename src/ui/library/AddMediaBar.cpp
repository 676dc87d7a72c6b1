#include "ui/library/AddMediaBar.h"

#include "ui/library/LibraryState.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace quenlith::library {

namespace {

QIcon spinnerIcon(int angle)
{
    QPixmap pixmap(QSize(18, 18) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Icons::paintSpinner(painter, QRectF(1, 1, 16, 16), Qt::white, angle, 2);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

AddMediaBar::AddMediaBar(const LibraryState &library, Look look, QWidget *parent)
    : QWidget(parent), _library(library), _addFolder(new QPushButton(this)), _addFile(new QPushButton(this)), _look(look)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    for (QPushButton *button : {_addFolder, _addFile}) {
        button->setFixedHeight(52);
        button->setIconSize(QSize(18, 18));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Theme::font(11, QFont::DemiBold));
        row->addWidget(button, 1);
    }
    const bool plain = look == Look::Plain;
    _addFolder->setObjectName(plain ? QStringLiteral("primaryButton") : QStringLiteral("addFolderButton"));
    _addFile->setObjectName(QStringLiteral("addFileButton"));
    _addFile->setText(plain ? QStringLiteral("  Select File") : QStringLiteral("  Add File"));
    _addFile->setAccessibleName(_addFile->text().trimmed());
    connect(_addFolder, &QPushButton::clicked, this, &AddMediaBar::addFolderRequested);
    connect(_addFile, &QPushButton::clicked, this, &AddMediaBar::addFileRequested);
    _spinner.setInterval(60);
    connect(&_spinner, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        _addFolder->setIcon(spinnerIcon(_angle));
    });
    connect(&library, &LibraryState::scanningChanged, this, &AddMediaBar::refresh);
    connect(&Theme::notifier(), &Theme::Notifier::changed, this, &AddMediaBar::restyle);
    restyle();
    refresh();
}

void AddMediaBar::restyle()
{
    const Theme::Palette &p = Theme::palette();
    _addFolder->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid transparent; border-radius: 14px; }"
                                             "QPushButton:hover { background: %2; }"
                                             "QPushButton:disabled { background: %3; color: rgba(255,255,255,0.85); }"
                                             "QPushButton:focus { border-color: %4; }")
                                  .arg(p.accent.name(), p.accentHover.name(), Theme::cssColor(QColor(p.accent.red(), p.accent.green(), p.accent.blue(), 140)),
                                       Theme::focusRing().name()));
    // In the dark the accent is too deep for text on the panel: its lighter tone reads.
    const QColor outline = p.dark ? p.accentHover : p.accent;
    _addFile->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %2; border-radius: 14px; }"
                                           "QPushButton:hover { background: %3; }"
                                           "QPushButton:disabled { color: %4; border-color: %4; }"
                                           "QPushButton:focus { border-color: %5; }")
                                .arg(p.dark ? Theme::cssColor(p.glassFill) : QStringLiteral("white"), outline.name(),
                                     Theme::cssColor(p.accentSoft), p.mutedText.name(), Theme::focusRing().name()));
    refresh();
}

void AddMediaBar::setWorkRunning(bool running)
{
    if (running == _workRunning)
        return;
    _workRunning = running;
    refresh();
}

void AddMediaBar::refresh()
{
    const bool scanning = _library.isScanning();
    const bool busy = scanning || _workRunning;
    _addFolder->setEnabled(!busy);
    _addFile->setEnabled(!busy);
    // Two spaces keep the label clear of its icon.
    const QString folderLabel = _look == Look::Plain ? QStringLiteral("  Select Folder") : QStringLiteral("  Add Folder");
    _addFolder->setText(scanning ? QStringLiteral("  Scanning...") : folderLabel);
    _addFolder->setAccessibleName(_addFolder->text().trimmed());
    const QString why = busy && !scanning ? QStringLiteral("Available when the running work has finished") : QString();
    _addFolder->setToolTip(why.isEmpty() ? QStringLiteral("Add a folder of media files (Ctrl+Shift+O)") : why);
    _addFile->setToolTip(why.isEmpty() ? QStringLiteral("Add one media file (Ctrl+O)") : why);
    if (scanning) {
        if (!_spinner.isActive())
            _spinner.start();
        _addFolder->setIcon(spinnerIcon(_angle));
    } else {
        _spinner.stop();
        _addFolder->setIcon(Icons::icon(Icons::Glyph::Folder, Qt::white));
    }
    const Theme::Palette &p = Theme::palette();
    _addFile->setIcon(Icons::icon(Icons::Glyph::File, busy ? p.mutedText : p.dark ? p.accentHover : p.accent));
}

void AddMediaBar::paintEvent(QPaintEvent *)
{
    // A top border line with a faint upward shadow.
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, 8);
    QColor dark = Theme::palette().shadow;
    dark.setAlphaF(dark.alphaF() * 0.5f);
    shade.setColorAt(0, dark);
    shade.setColorAt(1, Qt::transparent);
    painter.fillRect(QRect(0, 0, width(), 8), shade);
    painter.setPen(Theme::palette().glassBorder);
    painter.drawLine(0, 0, width(), 0);
}

} // namespace quenlith::library
