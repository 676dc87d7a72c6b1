#include "TranscriptRowsView.h"

#include "ShownTextSearch.h"

#include "TranscriptRowDelegate.h"
#include "PlaybackController.h"
#include "ReviewState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace quenlith::review {

TranscriptRowsModel::TranscriptRowsModel(const ReviewState &review, const PlaybackController &playback, QObject *parent)
    : QAbstractListModel(parent), _review(review), _playback(playback)
{
    connect(&review, &ReviewState::activeRowChanged, this, &TranscriptRowsModel::highlightMoved);
    // While no row is marked, the highlight follows the position itself.
    connect(&playback, &PlaybackController::positionChanged, this, [this] {
        if (!_review.activeRow())
            highlightMoved();
        spokenWordMoved();
    });
}

QList<QPoint> TranscriptRowsModel::wordRanges(const TranscriptLine &line)
{
    QList<QPoint> ranges;
    qsizetype from = 0;
    for (const WordTime &word : line.words) {
        const qsizetype at = line.content.indexOf(word.text, from);
        if (at < 0)
            return {}; // edited since: the words are no longer its text
        ranges << QPoint(int(at), int(word.text.size()));
        from = at + word.text.size();
    }
    return ranges;
}

std::optional<int> TranscriptRowsModel::spokenWord(int row) const
{
    if (row < 0 || row >= _rows.size() || _rows[row].words.isEmpty())
        return std::nullopt;
    const double seconds = double(_playback.position()) / 1000.0;
    const QList<WordTime> &words = _rows[row].words;
    if (seconds < words.first().start || seconds > _rows[row].words.last().end + 1.0)
        return std::nullopt;
    int said = 0;
    for (int i = 0; i < words.size() && words[i].start <= seconds; ++i)
        said = i;
    return said;
}

void TranscriptRowsModel::spokenWordMoved()
{
    std::optional<std::pair<int, int>> now;
    if (_painted)
        if (const std::optional<int> word = spokenWord(*_painted))
            now = std::pair(*_painted, *word);
    if (now == _spoken)
        return;
    const std::optional<std::pair<int, int>> before = std::exchange(_spoken, now);
    for (const auto &spoken : {before, now})
        if (spoken && spoken->first < _rows.size())
            emit dataChanged(index(spoken->first), index(spoken->first), {SpokenWordRole, Qt::AccessibleDescriptionRole});
}

std::optional<double> TranscriptRowsModel::wordTimeAt(int row, qsizetype offset) const
{
    if (row < 0 || row >= _rows.size())
        return std::nullopt;
    const QList<QPoint> ranges = wordRanges(_rows[row]);
    for (int i = 0; i < ranges.size(); ++i)
        if (offset >= ranges[i].x() && offset < ranges[i].x() + ranges[i].y())
            return _rows[row].words[i].start;
    return std::nullopt;
}

void TranscriptRowsModel::searchChanged()
{
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {MatchesRole, CurrentMatchRole});
}

void TranscriptRowsModel::setRows(const QList<TranscriptLine> &rows)
{
    beginResetModel();
    _rows = rows;
    _painted = highlighted();
    _spoken.reset();
    endResetModel();
    spokenWordMoved();
    emit paintedRowChanged();
}

int TranscriptRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

std::optional<int> TranscriptRowsModel::highlighted() const
{
    if (_review.activeRow())
        return _review.activeRow();
    return TranscriptView::rowAt(_rows, double(_playback.position()) / 1000.0);
}

void TranscriptRowsModel::highlightMoved()
{
    const std::optional<int> now = highlighted();
    if (now == _painted)
        return;
    for (const std::optional<int> &row : {_painted, now})
        if (row && *row >= 0 && *row < _rows.size())
            emit dataChanged(index(*row), index(*row), {HighlightRole});
    _painted = now;
    emit paintedRowChanged();
    spokenWordMoved();
}

QVariant TranscriptRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const TranscriptLine &line = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return line.content;
    case Qt::AccessibleTextRole: {
        // Read out with its speaker: "00:05 Dr. Ivanova: Good morning."
        const QString said = line.speakerName.isEmpty() ? line.content : line.speakerName + QStringLiteral(": ") + line.content;
        return line.timed ? TranscriptView::minutesAndSeconds(qint64(line.time)) + QStringLiteral(" ") + said : said;
    }
    case SpeakerRole:
        return line.speakerName;
    case SpeakerNumberRole:
        return line.speaker ? QVariant(*line.speaker) : QVariant();
    case TimeRole:
        return line.time;
    case ChipRole: // none for the lines before the first marker
        return line.timed ? TranscriptView::minutesAndSeconds(qint64(line.time)) : QString();
    case HighlightRole:
        return _painted == index.row();
    case MatchesRole: {
        QVariantList ranges;
        if (_search)
            for (const ShownTextSearch::Match &match : _search->matchesIn(index.row()))
                ranges << QPoint(int(match.start), int(match.length));
        return ranges;
    }
    case SpokenWordRole: {
        if (!_spoken || _spoken->first != index.row())
            return {};
        const QList<QPoint> ranges = wordRanges(line);
        return _spoken->second < ranges.size() ? QVariant(ranges[_spoken->second]) : QVariant();
    }
    case Qt::AccessibleDescriptionRole: { // the word being said, for screen readers
        if (!_spoken || _spoken->first != index.row() || _spoken->second >= line.words.size())
            return {};
        return tr("Saying “%1”").arg(line.words[_spoken->second].text);
    }
    case CurrentMatchRole: {
        const std::optional<ShownTextSearch::Match> current = _search ? _search->currentMatch() : std::nullopt;
        return current && current->piece == index.row() ? int(current->start) : -1;
    }
    default:
        return {};
    }
}

TranscriptRowsView::TranscriptRowsView(TranscriptRowsModel &model, QWidget *parent)
    : QListView(parent), _model(model), _scroll(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setObjectName(QStringLiteral("transcriptRows"));
    setAccessibleName(QStringLiteral("Transcript"));
    setModel(&model);
    setItemDelegate(new TranscriptRowDelegate(*this, this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    _scroll->setDuration(500);
    _scroll->setEasingCurve(QEasingCurve::InOutCubic);
    // A drag of the scroll bar is the user's; the animation's steps are not.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            emit userScrolled();
    });
    connect(&model, &TranscriptRowsModel::paintedRowChanged, this, &TranscriptRowsView::selectHighlighted);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TranscriptRowsView::selectionMoved);
    selectHighlighted();
}

QItemSelectionModel::SelectionFlags TranscriptRowsView::selectionCommand(const QModelIndex &, const QEvent *) const
{
    return QItemSelectionModel::NoUpdate; // the highlight alone selects
}

void TranscriptRowsView::selectHighlighted()
{
    const QScopedValueRollback guard(_selectingHighlight, true);
    const std::optional<int> row = _model.paintedRow();
    if (row && *row >= 0 && *row < _model.rowCount())
        selectionModel()->select(_model.index(*row), QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

void TranscriptRowsView::selectionMoved(const QItemSelection &selected)
{
    if (_selectingHighlight)
        return;
    // Someone else selected a row: an assistive tool choosing the line to hear.
    if (!selected.isEmpty())
        emit rowClicked(selected.indexes().constFirst().row());
    selectHighlighted(); // the selection stays where the highlight is
}

void TranscriptRowsView::scrollToRow(int index)
{
    const QModelIndex row = model()->index(index, 0);
    if (!row.isValid())
        return;
    const QRect box = visualRect(row);
    const int target = verticalScrollBar()->value() + box.top() - int(viewport()->height() * 0.3);
    _scroll->stop();
    _scroll->setStartValue(verticalScrollBar()->value());
    _scroll->setEndValue(std::clamp(target, 0, verticalScrollBar()->maximum()));
    _scroll->start();
}

void TranscriptRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex row = indexAt(at);
    if (event->button() == Qt::LeftButton && row.isValid()) {
        // On a word whose time is known: from that word; anywhere else (the time too): from the row.
        const auto *delegate = qobject_cast<TranscriptRowDelegate *>(itemDelegate());
        const std::optional<qsizetype> offset = delegate ? delegate->characterAt(visualRect(row), row, at) : std::nullopt;
        const std::optional<double> word = offset ? _model.wordTimeAt(row.row(), *offset) : std::nullopt;
        if (word)
            emit wordClicked(row.row(), *word);
        else
            emit rowClicked(row.row());
    }
    QListView::mouseReleaseEvent(event);
}

void TranscriptRowsView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const int row = indexAt(event->position().toPoint()).row();
    if (row != _hovered) {
        const int old = _hovered;
        _hovered = row;
        for (int changed : {old, row})
            if (changed >= 0)
                viewport()->update(visualRect(model()->index(changed, 0)));
    }
}

void TranscriptRowsView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    if (_hovered >= 0) {
        const int old = _hovered;
        _hovered = -1;
        viewport()->update(visualRect(model()->index(old, 0)));
    }
}

void TranscriptRowsView::wheelEvent(QWheelEvent *event)
{
    _scroll->stop();
    emit userScrolled();
    QListView::wheelEvent(event);
}

void TranscriptRowsView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit rowClicked(currentIndex().row());
        return;
    }
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_Up ||
        event->key() == Qt::Key_Down)
        emit userScrolled();
    QListView::keyPressEvent(event);
}

void TranscriptRowsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Row heights depend on the width: lay the rows out again.
    scheduleDelayedItemsLayout();
}

} // namespace quenlith::review
