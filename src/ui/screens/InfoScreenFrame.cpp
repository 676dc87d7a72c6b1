/*
 * Gives the information screens a shared page. The stack-screen helper lays out a titled white
 * page, and a vertical body layout receives a heading and then whatever a subclass adds through
 * the helpers for grey lines, sections and rich-text paragraphs. Paragraph links are handed to the
 * platform URL opener rather than to Qt, and a failed open shows a brief floating message.
 */
#include "InfoScreenFrame.h"

#include "BuildSettings.h"
#include "platform/Platform.h"
#include "ui/Theme.h"
#include "ui/widgets/FloatingMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quenlith {

InfoScreenFrame::InfoScreenFrame(const QString &title, const QString &heading, QWidget *parent)
    : StackScreen(parent)
{
    QWidget *content = layOutPage(title, Qt::white);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(24, 24, 24, 24);
    // Spacing is zero, so every gap in the body comes from an explicit addSpacing call in these
    // helpers or in the subclasses.
    _body->setSpacing(0);
    auto *headingLabel = new QLabel(heading, content);
    headingLabel->setObjectName(QStringLiteral("screenHeading"));
    headingLabel->setFont(Theme::font(28 * 0.75, QFont::Bold));
    headingLabel->setWordWrap(true);
    _body->addWidget(headingLabel);
}

void InfoScreenFrame::addGreyLine(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFont(Theme::font(11));
    label->setProperty("muted", true);
    _body->addSpacing(8);
    _body->addWidget(label);
}

void InfoScreenFrame::addSection(const QString &number, const QString &heading, const QString &html)
{
    _body->addSpacing(32);
    // With an empty number the heading stands alone; with "2." and "Privacy" the title reads "2.
    // Privacy".
    auto *title = new QLabel(number.isEmpty() ? heading : number + QStringLiteral(" ") + heading, this);
    title->setFont(Theme::font(18 * 0.75, QFont::DemiBold));
    title->setWordWrap(true);
    _body->addWidget(title);
    auto *indent = new QHBoxLayout;
    indent->setContentsMargins(24, 8, 0, 0);
    indent->addWidget(paragraph(html));
    _body->addLayout(indent);
}

QLabel *InfoScreenFrame::paragraph(const QString &html)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(Theme::font(15 * 0.75));
    label->setText(QStringLiteral("<div style=\"line-height:160%;\">%1</div>").arg(html));
    // Qt's own link opening is off, so every click goes through the linkActivated handler below.
    // There, both a false result and a thrown exception count as not opened.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(label, &QLabel::linkActivated, this, [this](const QString &link) {
        bool opened = false;
        try {
            opened = Platform::urlOpener().open(QUrl(link));
        } catch (const std::exception &) {
            opened = false;
        }
        if (!opened)
            FloatingMessage::show(this, QStringLiteral("Could not open email client"), 4000);
    });
    return label;
}

QString InfoScreenFrame::contactHtml(const QString &lead) const
{
    const QString mail = QString::fromUtf8(build::kSupportEmail);
    // The address fills %2 twice, both in the href and as the visible text. The lead is
    // HTML-escaped, and the link colour comes from the current palette.
    return QStringLiteral("%1<a href=\"mailto:%2\" style=\"color:%3; text-decoration:underline;\">%2</a>.")
        .arg(lead.toHtmlEscaped(), mail, Theme::colorName(Theme::palette().link));
}

} // namespace quenlith
