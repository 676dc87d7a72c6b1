#pragma once

#include "core/TranscriptView.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <optional>

class QPropertyAnimation;

namespace quenlith::review {

class PlaybackController;
class ReviewState;
class ShownTextSearch;

// The transcript's rows as a model: built once per shown text; a change of
// the highlighted row changes two rows, nothing else.
class TranscriptRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // MatchesRole: the find bar's matches in the row, as QPoint(start, length);
    // CurrentMatchRole: the start of the current match when it is in the row, else -1.
    // SpeakerRole: the row's speaker's name (empty when none); SpeakerNumberRole: the speaker's number.
    // SpokenWordRole: in the highlighted row, the word being said at the
    // player's position as QPoint(start, length) in the row's text; none elsewhere.
    enum Role { TimeRole = Qt::UserRole + 1, ChipRole, HighlightRole, MatchesRole, CurrentMatchRole, SpeakerRole,
                SpeakerNumberRole, SpokenWordRole };

    TranscriptRowsModel(const ReviewState &review, const PlaybackController &playback, QObject *parent = nullptr);

    void setRows(const QList<TranscriptLine> &rows);
    // The find bar's search whose matches the rows show; searchChanged() repaints them.
    void setSearch(const ShownTextSearch *search) { _search = search; }
    void searchChanged();
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The highlighted row: the one the page marks, else the one spoken at the position.
    std::optional<int> highlighted() const;
    // The row painted highlighted.
    std::optional<int> paintedRow() const { return _painted; }
    // When the word of row `row` at character `offset` of its text was said;
    // none when the row does not know its words' times.
    std::optional<double> wordTimeAt(int row, qsizetype offset) const;

signals:
    void paintedRowChanged();

private:
    void highlightMoved();
    void spokenWordMoved();
    // Where each word of a row lies in its text, as QPoint(start, length);
    // empty when its words are not its text's.
    static QList<QPoint> wordRanges(const TranscriptLine &line);
    // The index of the word said at the player's position in row `row`.
    std::optional<int> spokenWord(int row) const;

    const ReviewState &_review;
    const PlaybackController &_playback;
    const ShownTextSearch *_search = nullptr;
    QList<TranscriptLine> _rows;
    std::optional<int> _painted;
    std::optional<std::pair<int, int>> _spoken; // row and word painted as being said
};

// The list of rows: a time chip and the text; a click on a row plays from its
// time. Rows are laid out in batches as the list grows, so a transcript of
// thousands of lines opens at once. The user's own scrolling is reported; the
// program's is not.
// For assistive technology the highlighted row is the list's selected item,
// and selecting another one (as a screen reader does) plays from there like a
// click; mouse and keyboard never select.
class TranscriptRowsView : public QListView {
    Q_OBJECT
public:
    explicit TranscriptRowsView(TranscriptRowsModel &model, QWidget *parent = nullptr);

    // Row `index`'s top to 30 % of the height, over 500 ms.
    void scrollToRow(int index);
    int hoveredRow() const { return _hovered; }

signals:
    void rowClicked(int index);
    // A word of the row was clicked: play from when it was said.
    void wordClicked(int index, double seconds);
    void userScrolled();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void selectHighlighted();
    void selectionMoved(const QItemSelection &selected);

    TranscriptRowsModel &_model;
    QPropertyAnimation *_scroll;
    int _hovered = -1;
    bool _selectingHighlight = false;
};

} // namespace quenlith::review
