#include "core/ChunkPlan.h"
#include "core/TranscriptFormat.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::TranscriptFormat;

namespace {

QJsonObject segment(double fromSeconds, const QString &text)
{
    return QJsonObject{{"from_ts", qint64(std::llround(fromSeconds * 100))},
                       {"to_ts", qint64(std::llround(fromSeconds * 100)) + 200},
                       {"text", text}};
}

struct TimestampCase {
    double seconds;
    const char *expected;
};
class Timestamp : public ::testing::TestWithParam<TimestampCase> {};
TEST_P(Timestamp, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(formatTimestamp(GetParam().seconds), QString::fromLatin1(GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(Cases, Timestamp,
                         ::testing::Values(TimestampCase{3725.49, "[01:02:05]"}, TimestampCase{3725.5, "[01:02:06]"},
                                           TimestampCase{0.004, "[00:00:00]"}, TimestampCase{59.5, "[00:01:00]"},
                                           TimestampCase{360000.0, "[100:00:00]"}));

struct BodyCase {
    const char *name;
    QList<std::pair<double, const char *>> segments;
    const char *body;
};
class Body : public ::testing::TestWithParam<BodyCase> {};
TEST_P(Body, FollowsTheParagraphRule)
{
    QJsonArray segments;
    for (const auto &[start, text] : GetParam().segments)
        segments.append(segment(start, QString::fromUtf8(text)));
    EXPECT_EQ(formatSegments(segments), QString::fromUtf8(GetParam().body));
}
INSTANTIATE_TEST_SUITE_P(
    Cases, Body,
    ::testing::Values(BodyCase{"GapOver30", {{10, "A"}, {41, "B"}}, "[00:00:10] A\n\n[00:00:41] B\n"},
                      BodyCase{"GapOf30", {{10, "A"}, {40, "B"}}, "[00:00:10] A\n[00:00:40] B\n"},
                      BodyCase{"FirstAt45", {{45, " A "}}, "[00:00:45] A\n"},
                      BodyCase{"EmptyFirstThen45", {{0, "  "}, {45, "A"}}, "\n[00:00:45] A\n"},
                      BodyCase{"SpacesOnlyKeepsTheReference", {{10, "A"}, {35, "   "}, {41, "B"}},
                               "[00:00:10] A\n\n[00:00:41] B\n"},
                      BodyCase{"Empty", {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TranscriptFormat, SegmentTimeUnits)
{
    EXPECT_DOUBLE_EQ(*timeValueSeconds(QVariant(qint64(1234))), 12.34);
    EXPECT_DOUBLE_EQ(*timeValueSeconds(QVariant(1234.0)), 1.234);
    EXPECT_FALSE(timeValueSeconds(QVariant(QString("12"))));
    // The engine's JSON carries integers.
    const auto engine = QJsonDocument::fromJson(R"({"from_ts": 1234})").object();
    EXPECT_DOUBLE_EQ(*segmentStartSeconds(engine), 12.34);
}

TEST(TranscriptFormat, StoredTranscriptHasTwoHeaderLinesAndAnEmptyThird)
{
    const QDateTime moment(QDate(2025, 3, 7), QTime(9, 5, 3));
    const QString stored = formatTranscription("[00:00:01] Hi\n", "My Lesson.mp4", moment);
    EXPECT_EQ(stored, "File Name:    My Lesson.mp4\nTimestamp:    2025-03-07 09:05:03\n\n[00:00:01] Hi\n");
    EXPECT_EQ(formatTranscriptionDate(moment), "Mar 7, 2025 at 09:05");
}

TEST(TranscriptFormat, SanitizeKeepsLettersWhoseBytesLookSuspicious)
{
    EXPECT_EQ(sanitizeUtf8(QString::fromUtf8("ã Ù café")), QString::fromUtf8("ã Ù café"));
    EXPECT_EQ(sanitizeUtf8(QString()), QString());
    // A character cut in half decodes to U+FFFD and never crashes.
    const QString cut = QString::fromUtf8(QByteArray("ok \xD0", 4));
    EXPECT_EQ(sanitizeUtf8(cut), QString::fromUtf8("ok \xEF\xBF\xBD"));
}

TEST(FallbackSegmentation, SplitsSentencesAndDropsShortPieces)
{
    EXPECT_EQ(splitIntoSentences("Hello world. How are you? Fine."),
              QStringList({"Hello world.", "How are you?", "Fine."}));
    EXPECT_EQ(splitIntoSentences("no punctuation at all here"), QStringList({"no punctuation at all here"}));
    EXPECT_TRUE(splitIntoSentences("Ok. Yes. No.").isEmpty());
    EXPECT_EQ(splitIntoSentences(QString::fromUtf8("Він сказав.«Так» і все!")),
              QStringList({QString::fromUtf8("Він сказав."), QString::fromUtf8("«Так» і все!")}));
}

TEST(FallbackSegmentation, SpreadsSentencesFromTheSpeechStart)
{
    EXPECT_EQ(spreadSentences("Hello world. How are you? Fine.", 60.0, 1.5),
              "[00:00:02] Hello world.\n[00:00:24] How are you?\n[00:00:46] Fine.\n");
    EXPECT_EQ(spreadSentences("one long line without any stop", 60.0, 2.0), "[00:00:02] one long line without any stop\n");
    EXPECT_EQ(spreadSentences("Ok. Yes. No.", 60.0, 2.0), "");
    EXPECT_EQ(spreadSentences("Everything starts at 95 seconds. And goes on.", 600.0, 95.2).left(10), "[00:01:35]");
}

TEST(FallbackSegmentation, CrossingLimitsKeepEveryStampInsideTheRecording)
{
    // Shorter than a second, and a speech start after the end: stamps stay at or before the end.
    EXPECT_EQ(spreadSentences("First sentence here. Second one.", 0.5, 2.0),
              "[00:00:01] First sentence here.\n[00:00:01] Second one.\n");
    EXPECT_EQ(spreadSentences("Nothing to measure here.", 0.0, 2.0), "[00:00:00] Nothing to measure here.\n");
}

struct PlanCase {
    double duration;
    int total;
    double lastStart, lastEnd;
};
class Plan : public ::testing::TestWithParam<PlanCase> {};
TEST_P(Plan, CutsTwentyMinuteChunks)
{
    const ChunkPlan plan = ChunkPlan::forDuration(GetParam().duration);
    EXPECT_EQ(plan.total, GetParam().total);
    EXPECT_DOUBLE_EQ(plan.start(plan.total - 1), GetParam().lastStart);
    EXPECT_DOUBLE_EQ(plan.end(plan.total - 1), GetParam().lastEnd);
}
INSTANTIATE_TEST_SUITE_P(Cases, Plan,
                         ::testing::Values(PlanCase{2700.5, 3, 2400, 2700.5}, PlanCase{3600, 3, 2400, 3600},
                                           PlanCase{3600.001, 4, 3600, 3600.001}, PlanCase{3000, 3, 2400, 3000}));

TEST(ChunkPlan, StartChunkFollowsOnlyAUsableResumePoint)
{
    const ChunkPlan plan = ChunkPlan::forDuration(5 * 1200);
    // As the resume point is stored: a decimal index read strictly.
    EXPECT_EQ(plan.startChunk(parseChunkIndex(QString("2"))), 3);
    EXPECT_EQ(plan.startChunk(parseChunkIndex(QString("4"))), 5); // nothing left to do
    for (const std::optional<QString> &bad :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("x"),
          std::optional<QString>("-1"), std::optional<QString>("5"), std::optional<QString>("2.5")})
        EXPECT_EQ(plan.startChunk(parseChunkIndex(bad)), 0) << bad.value_or("(none)").toStdString();
}

TEST(ChunkPlan, TimeMarkersMoveOntoTheRecordingsTimeLine)
{
    EXPECT_EQ(shiftTimeMarkers("[00:19:59] a\n[1:02:03] b\n[00:05:07] c", 1200),
              "[00:39:59] a\n[1:02:03] b\n[00:25:07] c");
    EXPECT_EQ(shiftTimeMarkers("[00:05:07] c", 2400), "[00:45:07] c");
    EXPECT_EQ(shiftTimeMarkers("[00:05:07] c", 0), "[00:05:07] c");
}

} // namespace
