#include "ui/page/BodyViews.h"

#include "ui/page/PaneFaults.h"
#include "ui/Theme.h"
#include "ui/widgets/BusyIndicator.h"
#include "ui/widgets/Icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenlith::page {

PaneFaults &paneFaults()
{
    static PaneFaults faults;
    return faults;
}

InitializingView::InitializingView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("initializingView"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(new BusyIndicator(this), 0, Qt::AlignCenter);
    column->addSpacing(16);
    auto *title = new QLabel(QStringLiteral("Initializing transcription service..."), this);
    title->setFont(Theme::font(13, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("Downloading Whisper model if needed..."), this);
    hint->setFont(Theme::font(10));
    hint->setProperty("muted", true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(hint);
    column->addStretch(1);
}

FailureView::FailureView(Kind kind, const QString &error, QWidget *parent) : QWidget(parent)
{
    const bool build = kind == Kind::Build;
    setObjectName(build ? QStringLiteral("errorStateView") : QStringLiteral("initFailureView"));
    const Theme::Palette &p = Theme::palette();
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(Icons::icon(Icons::Glyph::Error, p.danger, build ? 72 : 56).pixmap(build ? 72 : 56));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    column->addSpacing(12);
    auto *title = new QLabel(build ? QStringLiteral("Something went wrong") : QStringLiteral("Failed to initialize"), this);
    title->setFont(Theme::font(15, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("failureText"));
    text->setProperty("muted", true);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(600);
    // At most two lines, cut with an ellipsis.
    const QFontMetrics metrics(text->font());
    QString shown = error;
    while (metrics.boundingRect(QRect(0, 0, 600, 10000), Qt::TextWordWrap, shown).height() > 2 * metrics.lineSpacing() &&
           shown.size() > 1)
        shown = shown.left(shown.size() - 2) + QStringLiteral("…");
    text->setText(shown);
    text->setToolTip(error);
    column->addWidget(text, 0, Qt::AlignHCenter);
    const bool restart = build || error.contains(QStringLiteral("timeout")) || error.contains(QStringLiteral("CRITICAL")) ||
                         error.contains(QStringLiteral("failed"));
    if (restart) {
        auto *notice = new QLabel(QStringLiteral("⚠️  Please restart the app to continue"), this);
        notice->setAccessibleName(QStringLiteral("Please restart the app to continue")); // the sign not read out
        notice->setObjectName(QStringLiteral("restartNotice"));
        notice->setMaximumWidth(500);
        notice->setAlignment(Qt::AlignCenter);
        notice->setStyleSheet(QStringLiteral("background: rgba(234, 88, 12, 0.12); color: %1; border-radius: 10px; padding: 10px 16px;")
                                  .arg(p.warning.name()));
        column->addSpacing(12);
        column->addWidget(notice, 0, Qt::AlignHCenter);
    }
    column->addSpacing(16);
    auto *retry = new QPushButton(build ? QStringLiteral("Restart App") : QStringLiteral("Retry"), this);
    retry->setObjectName(QStringLiteral("primaryButton"));
    retry->setIcon(Icons::icon(Icons::Glyph::Refresh, Qt::white));
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &FailureView::retryRequested);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace quenlith::page
