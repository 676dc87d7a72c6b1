/*
 * Checks that RepetitionGuard drops runs of three or more segments whose texts match once spaces
 * are trimmed. It keeps the first segment of each run and reports how many copies it removed,
 * while runs of two, and repeats with other text between them, stay. Empty segments inside a run
 * go with it. withoutLoops must rebuild the result's text from the kept segments and leave their
 * times as they were.
 */
#include "core/RepetitionGuard.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace quenlith;

namespace {

// Segments 2 s apart with the given texts.
QJsonArray segments(const QStringList &texts)
{
    QJsonArray list;
    for (qsizetype i = 0; i < texts.size(); ++i)
        list.append(QJsonObject{{"from_ts", i * 200}, {"to_ts", i * 200 + 150}, {"text", texts[i]}});
    return list;
}

QStringList texts(const QJsonArray &list)
{
    QStringList result;
    for (const QJsonValue &segment : list)
        result << segment.toObject()["text"].toString();
    return result;
}

struct LoopCase {
    const char *name;
    QStringList in;
    QStringList out;
    QList<int> repeats; // per loop
};
class RepetitionLoops : public ::testing::TestWithParam<LoopCase> {};
TEST_P(RepetitionLoops, KeepOneCopyOfEachLoopAndEverythingElse)
{
    // Each run's repeats is the number of copies removed, so four Thanks. give 3.
    const RepetitionGuard::Outcome outcome = RepetitionGuard::dropLoops(segments(GetParam().in));
    EXPECT_EQ(texts(outcome.segments), GetParam().out);
    QList<int> repeats;
    for (const RepetitionGuard::Loop &loop : outcome.loops)
        repeats << loop.repeats;
    EXPECT_EQ(repeats, GetParam().repeats);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RepetitionLoops,
    ::testing::Values(
        LoopCase{"NoRepeats", {" A", " B", " C"}, {" A", " B", " C"}, {}},
        LoopCase{"TwoInARowStay", {" Yes.", " Yes.", " No."}, {" Yes.", " Yes.", " No."}, {}},
        LoopCase{"ThreeInARowLoseTwo", {" Yes.", " Yes.", " Yes."}, {" Yes."}, {2}},
        LoopCase{"ALoopBetweenOtherLines", {" Hi.", " Thanks.", " Thanks.", " Thanks.", " Thanks.", " Bye."},
                 {" Hi.", " Thanks.", " Bye."}, {3}},
        LoopCase{"SpacesDoNotHideALoop", {" Thanks.", "Thanks. ", "  Thanks.", " Bye."}, {" Thanks.", " Bye."}, {2}},
        LoopCase{"EmptySegmentsInsideALoopGoWithIt", {" A.", "", " A.", " ", " A.", " B."}, {" A.", " B."}, {2}},
        LoopCase{"TwoLoops", {" A.", " A.", " A.", " B.", " B.", " B.", " B."}, {" A.", " B."}, {2, 3}},
        LoopCase{"ARepeatAfterOtherTextIsNoLoop", {" A.", " A.", " B.", " A."}, {" A.", " A.", " B.", " A."}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RepetitionGuardResult, TextIsRebuiltFromTheKeptSegmentsAndTimesStay)
{
    const QJsonObject result{{"text", " Hi. Thanks. Thanks. Thanks. Bye."},
                             {"segments", segments({" Hi.", " Thanks.", " Thanks.", " Thanks.", " Bye."})}};
    const QJsonObject cleaned = RepetitionGuard::withoutLoops(result);
    EXPECT_EQ(cleaned["text"].toString(), " Hi. Thanks. Bye.");
    const QJsonArray kept = cleaned["segments"].toArray();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[1].toObject()["from_ts"].toInt(), 200);
    // The kept " Bye." is input segment 4 and keeps its from_ts of 800.
    EXPECT_EQ(kept[2].toObject()["from_ts"].toInt(), 800);

    const QJsonObject clean{{"text", " A. B."}, {"segments", segments({" A.", " B."})}};
    // A result with no run comes back equal to what went in.
    EXPECT_EQ(RepetitionGuard::withoutLoops(clean), clean);
}

} // namespace
