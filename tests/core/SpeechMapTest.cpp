#include "core/SpeechMap.h"

#include <gtest/gtest.h>

using namespace quenlith;

namespace {

using Stretches = QList<SpeechMap::Stretch>;

std::vector<std::pair<double, double>> pairs(const Stretches &stretches)
{
    std::vector<std::pair<double, double>> out;
    for (const auto &s : stretches)
        out.emplace_back(s.start, s.end);
    return out;
}

struct SilenceCase {
    const char *name;
    Stretches silences;
    double duration;
    std::vector<std::pair<double, double>> speech;
    int skipped;
};

} // namespace

TEST(SpeechMap, SilencesBecomeSpeechStretchesWithPads)
{
    const SilenceCase cases[] = {
        {"none", {}, 60, {{0, 60}}, 0},
        {"a short pause is kept", {{10, 11.9}}, 60, {{0, 60}}, 0},
        {"a long pause keeps its pads", {{10, 16}}, 60, {{0, 10.4}, {15.6, 60}}, 1},
        {"leading and trailing silence", {{0, 5}, {55, 60}}, 60, {{4.6, 55.4}}, 2},
        {"overlapping reports merge", {{20, 24}, {23, 30}}, 60, {{0, 20.4}, {29.6, 60}}, 1},
        {"out of order, beyond the end", {{40, 70}, {10, 14}}, 60, {{0, 10.4}, {13.6, 40.4}}, 2},
        {"all silence", {{0, 60}}, 60, {}, 1},
        {"all silence, its end printed rounded", {{0.00006, 59.995}}, 60, {}, 1},
    };
    for (const SilenceCase &c : cases) {
        const SpeechMap map = SpeechMap::fromSilences(c.silences, c.duration);
        const auto got = pairs(map.speech());
        ASSERT_EQ(got.size(), c.speech.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.speech[i].first, 1e-9) << c.name;
            EXPECT_NEAR(got[i].second, c.speech[i].second, 1e-9) << c.name;
        }
        EXPECT_EQ(map.skippedStretches(), c.skipped) << c.name;
        EXPECT_NEAR(map.keptSeconds() + map.skippedSeconds(), c.duration, 1e-9) << c.name;
    }
}

TEST(SpeechMap, CondensedTimesGoBackToTheOriginal)
{
    // Speech 0–10.4 and 15.6–60: 10.4 condensed seconds, then the second stretch.
    const SpeechMap map = SpeechMap::fromSilences({{10, 16}}, 60);
    EXPECT_DOUBLE_EQ(map.toOriginal(0), 0);
    EXPECT_DOUBLE_EQ(map.toOriginal(5), 5);
    EXPECT_NEAR(map.toOriginal(10.4), 15.6, 1e-9);            // a start on the join: the later stretch
    EXPECT_NEAR(map.toOriginal(10.4, true), 10.4, 1e-9);      // an end on the join: the earlier one
    EXPECT_NEAR(map.toOriginal(12.4), 17.6, 1e-9);
    EXPECT_NEAR(map.toOriginal(1000), 60, 1e-9);              // past the end: the end
    EXPECT_DOUBLE_EQ(SpeechMap::whole(30).toOriginal(12.5), 12.5);
    EXPECT_FALSE(SpeechMap::whole(30).skipsAnything());
}

TEST(SpeechMap, SilenceDetectLogIsRead)
{
    const QString log = QStringLiteral(
        "[silencedetect @ 0x55d0] silence_start: 6.25e-05\n"
        "[silencedetect @ 0x55d0] silence_end: 1.5 | silence_duration: 1.49994\n"
        "[silencedetect @ 0x55d0] silence_start: 3.2\n"
        "[silencedetect @ 0x55d0] silence_end: 7.5 | silence_duration: 4.3\n"
        "size=N/A time=00:00:30.00 bitrate=N/A speed= 900x\n"
        "[silencedetect @ 0x55d0] silence_start: 27.75\n");
    const Stretches silences = SpeechMap::parseSilenceDetect(log, 30);
    ASSERT_EQ(silences.size(), 3);
    EXPECT_DOUBLE_EQ(silences[0].start, 6.25e-05);
    EXPECT_DOUBLE_EQ(silences[1].start, 3.2);
    EXPECT_DOUBLE_EQ(silences[1].end, 7.5);
    EXPECT_DOUBLE_EQ(silences[2].start, 27.75);
    EXPECT_DOUBLE_EQ(silences[2].end, 30); // still open at the end
}
