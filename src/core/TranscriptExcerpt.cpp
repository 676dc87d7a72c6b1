#include "TranscriptExcerpt.h"

#include "FoldedText.h"
#include "SearchWords.h"
#include "TranscriptView.h"

#include <algorithm>

namespace quenlith {

namespace {

constexpr qsizetype kContextBefore = 30;
constexpr qsizetype kLength = 120;

// The first row holding `folded`, and where in it.
std::optional<std::pair<qsizetype, FoldedText::Match>> firstMatch(const QList<FoldedText> &rows, const QString &folded)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<FoldedText::Match> found = rows.at(r).find(folded);
        if (!found.isEmpty())
            return std::pair{r, found.first()};
    }
    return std::nullopt;
}

} // namespace

std::optional<TranscriptExcerpt> TranscriptExcerpt::find(const QString &transcript, const QString &query)
{
    const QList<TranscriptLine> lines =
        TranscriptView::rowsOf(TranscriptView::_processTranscriptionText(transcript, true));
    QList<FoldedText> rows;
    rows.reserve(lines.size());
    for (const TranscriptLine &line : lines)
        rows.append(FoldedText(line.content));

    TranscriptExcerpt excerpt;
    const QString typed = query.simplified();
    auto found = firstMatch(rows, FoldedText::fold(typed));
    excerpt.needle = typed;
    if (!found) {
        QStringList words = SearchWords::of(query);
        std::stable_sort(words.begin(), words.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &word : words) {
            if ((found = firstMatch(rows, word))) {
                excerpt.needle = word;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;

    const auto [row, match] = *found;
    const QString content = QString(lines.at(row).content).replace(QLatin1Char('\n'), QLatin1Char(' '));
    qsizetype start = 0;
    if (match.start > kContextBefore) {
        // From the start of a word shortly before the match.
        start = match.start - kContextBefore;
        const qsizetype space = content.indexOf(QLatin1Char(' '), start);
        start = space >= 0 && space < match.start ? space + 1 : start;
    }
    qsizetype end = std::min(content.size(), std::max(start + kLength, match.start + match.length));
    if (end < content.size()) {
        const qsizetype space = content.lastIndexOf(QLatin1Char(' '), end);
        end = space > match.start + match.length ? space : end;
    }
    const QString before = start > 0 ? QStringLiteral("…") : QString();
    excerpt.text = before + content.mid(start, end - start) + (end < content.size() ? QStringLiteral("…") : QString());
    excerpt.matchStart = before.size() + match.start - start;
    excerpt.matchLength = match.length;
    if (lines.at(row).timed)
        excerpt.seconds = lines.at(row).time;
    return excerpt;
}

} // namespace quenlith
