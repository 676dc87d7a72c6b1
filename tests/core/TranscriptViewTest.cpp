#include "core/TranscriptView.h"

#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::TranscriptView;

namespace {

const QString kStored = QStringLiteral("File Name: lesson.mp3\n"
                                       "Timestamp: 2025-03-07 09:05:12\n"
                                       "\n"
                                       "[00:00:00] Good morning.\n"
                                       "[00:00:05] Today: fractions.\n"
                                       "\n"
                                       "[00:00:09.250] A precise marker.\n"
                                       "A line without a marker.\n"
                                       "[00:01:15]   Spaced text.  \n");

} // namespace

TEST(TranscriptView, HeaderIsSplitOffAndKeptAsItWas)
{
    const QString body = _stripTranscriptionHeader(kStored);
    EXPECT_TRUE(body.startsWith(QStringLiteral("[00:00:00] Good morning.")));
    EXPECT_EQ(headerOf(kStored), QStringLiteral("File Name: lesson.mp3\nTimestamp: 2025-03-07 09:05:12\n\n"));
    // The header and the body put back together are the stored text (what an edit saves).
    EXPECT_EQ(headerOf(kStored) + body, kStored.trimmed());
    // A text with no header is its own body.
    EXPECT_EQ(_stripTranscriptionHeader(QStringLiteral("[00:00:01] Hi")), QStringLiteral("[00:00:01] Hi"));
    EXPECT_EQ(headerOf(QStringLiteral("[00:00:01] Hi")), QString());
}

TEST(TranscriptView, RowsAreLinesOpenedByAWholeSecondMarker)
{
    const QList<TranscriptLine> rows = rowsOf(_processTranscriptionText(kStored, true));
    ASSERT_EQ(rows.size(), 3); // the millisecond marker and the unmarked line make no row
    EXPECT_EQ(rows[0].content, QStringLiteral("Good morning."));
    EXPECT_EQ(rows[1].time, 5);
    EXPECT_EQ(rows[2].content, QStringLiteral("Spaced text."));
    EXPECT_EQ(rows[2].time, 75);
    EXPECT_TRUE(rowsOf(QStringLiteral("Plain text\nwith no markers")).isEmpty());
    EXPECT_EQ(_parseTimestamp(QStringLiteral("[00:00:09.250]")), 9.25);
}

TEST(TranscriptView, HighlightedRowComparesWholeSeconds)
{
    const QList<TranscriptLine> rows = rowsOf(_processTranscriptionText(kStored, true));
    struct Case {
        double seconds;
        std::optional<int> row;
    };
    for (const Case &c : {Case{0, 0}, Case{4.9, 0}, Case{5.0, 1}, Case{74.99, 1}, Case{75, 2}, Case{9999, 2}})
        EXPECT_EQ(rowAt(rows, c.seconds), c.row) << c.seconds;
    EXPECT_EQ(rowAt({{QStringLiteral("late"), 3}}, 2.5), std::nullopt);
    EXPECT_EQ(rowAt({}, 1), std::nullopt);
}

TEST(TranscriptView, HiddenMarkersAreRemovedWithTheirFractionAndBlankRunsCollapse)
{
    EXPECT_EQ(_processTranscriptionText(kStored, false), QStringLiteral("Good morning.\n"
                                                                       "Today: fractions.\n\n"
                                                                       "A precise marker.\n"
                                                                       "A line without a marker.\n"
                                                                       "Spaced text."));
}

TEST(TranscriptView, DatesAndTimes)
{
    EXPECT_EQ(_extractTranscriptionTimestamp(kStored), QStringLiteral("2025-03-07 09:05:12"));
    const QDateTime date = *parseTranscriptionDate(QStringLiteral("2025-03-07 09:05:12"));
    EXPECT_EQ(date, QDateTime(QDate(2025, 3, 7), QTime(9, 5, 12)));
    EXPECT_EQ(parseTranscriptionDate(QStringLiteral("2025-02-30 09:05")), std::nullopt);
    EXPECT_EQ(parseTranscriptionDate(QStringLiteral("yesterday")), std::nullopt);
    struct Case {
        int daysLater;
        const char *text;
    };
    for (const Case &c : {Case{0, "Today"}, Case{1, "Yesterday"}, Case{6, "6 days ago"}, Case{7, "Mar 7, 2025"}})
        EXPECT_EQ(_formatFileDate(date, date.addDays(c.daysLater)), QString::fromUtf8(c.text)) << c.daysLater;
    EXPECT_EQ(_formatTime(4503), QStringLiteral("75:03"));
}
