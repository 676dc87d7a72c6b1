#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quenlith::review {

// The find bar over the review pane's text: the field ("Find in
// transcript"), "n of m", previous and next, and while the text is edited a
// replacement with Replace and Replace All. Enter and Shift+Enter go to the
// next and previous match, Escape closes. It only reports; the frame does
// the finding.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    QLineEdit *replacementField() const { return _replacement; }
    QPushButton *replaceButton() const { return _replace; }
    QPushButton *replaceAllButton() const { return _replaceAll; }
    QLabel *countLabel() const { return _count; }

    // Shows the bar with the field focused and its text selected; `query`,
    // when given, put in the field first.
    void open(const QString &query = QString());
    void setReplacing(bool replacing);
    // "3 of 12"; "No matches"; nothing for an empty query.
    void setCount(int current, int total);

signals:
    void queryChanged(const QString &query);
    void nextRequested();
    void previousRequested();
    void replaceRequested(const QString &replacement);
    void replaceAllRequested(const QString &replacement);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();

    QLineEdit *_field;
    QLabel *_count;
    QToolButton *_previous;
    QToolButton *_next;
    QToolButton *_close;
    QWidget *_replaceRow;
    QLineEdit *_replacement;
    QPushButton *_replace;
    QPushButton *_replaceAll;
};

} // namespace quenlith::review
