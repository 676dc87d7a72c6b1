#pragma once

#include "StackScreen.h"

class QVBoxLayout;
class QLabel;

namespace quenlith {

// Common frame of the read-only information screens: a header bar with a back
// button and the title, then a scrolling body that opens with a large heading.
class InfoScreenFrame : public StackScreen {
    Q_OBJECT
public:
    InfoScreenFrame(const QString &title, const QString &heading, QWidget *parent = nullptr);

protected:
    QVBoxLayout *body() const { return _body; }
    void addGreyLine(const QString &text);
    // "n." and the heading on one line, the body indented 24 px below it.
    void addSection(const QString &number, const QString &heading, const QString &html);
    // Rich text at 15 pt with line height 1.6; mailto: links open the mail program.
    QLabel *paragraph(const QString &html);
    // Text with the contact address as an underlined link, then ".".
    QString contactHtml(const QString &lead) const;

private:
    QVBoxLayout *_body = nullptr;
};

} // namespace quenlith
