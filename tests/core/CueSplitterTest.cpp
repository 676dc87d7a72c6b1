/*
 * Checks how SubRip turns timestamped transcript text or Segments into SubRip cues, and how
 * CueSplitter wraps and counts lines. parse reads each produced document back into numbered cues
 * with times in milliseconds. expectReadable then holds every cue to shared limits: 1 to 7
 * seconds, at most two lines of 42 characters, at most 25 characters a second, in order without
 * overlap, and together exactly the input's words. Parameterised cases run odd inputs through
 * those limits, and the detail tests pin cut points, timing and the one-per-line layout with exact
 * values.
 */
#include "core/CueSplitter.h"
#include "core/SubRip.h"
#include "support/Fixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quenlith;

namespace {

struct ParsedCue {
    int number = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QStringList lines;
};

// Turns hh:mm:ss,mmm into milliseconds by making the comma a fourth colon-separated field;
// 01:02:03,004 gives ((1*60+2)*60+3)*1000+4 = 3723004.
qint64 srtMs(const QString &time)
{
    const QStringList parts = QString(time).replace(',', ':').split(':');
    return ((parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 60 + parts[2].toLongLong()) * 1000 + parts[3].toLongLong();
}

// Returns an empty list as soon as one block lacks a well-formed time line or a text line, so a
// malformed document fails the non-empty check in expectReadable.
QList<ParsedCue> parse(const QString &document)
{
    QList<ParsedCue> cues;
    for (const QString &block : document.split("\n\n", Qt::SkipEmptyParts)) {
        const QStringList lines = block.split('\n');
        // Hours take two or more digits, so times past 99 hours still parse.
        static const QRegularExpression times("^(\\d{2,}:\\d{2}:\\d{2},\\d{3}) --> (\\d{2,}:\\d{2}:\\d{2},\\d{3})$");
        const auto match = times.match(lines.value(1));
        if (lines.size() < 3 || !match.hasMatch())
            return {};
        cues.append({lines[0].toInt(), srtMs(match.captured(1)), srtMs(match.captured(2)), lines.mid(2)});
    }
    return cues;
}


// Removes the [hh:mm:ss] markers and collapses whitespace, leaving the spoken words as one
// space-separated line to compare cues against.
QString words(const QString &text)
{
    static const QRegularExpression marker("\\[\\d{2}:\\d{2}:\\d{2}\\]");
    return QString(text).remove(marker).simplified();
}

// Every cue within the limits, numbered from 1, ordered, not overlapping, and
// together exactly the text that went in (a word too long for a line may go on
// over a line break, so every line is a piece of the input as well).
void expectReadable(const QString &document, const QString &input)
{
    const QList<ParsedCue> cues = parse(document);
    ASSERT_FALSE(cues.isEmpty()) << document.toStdString();
    QStringList spoken;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const ParsedCue &cue = cues[i];
        const std::string where = "cue " + std::to_string(i + 1) + " of\n" + document.toStdString();
        EXPECT_EQ(cue.number, i + 1) << where;
        EXPECT_LT(cue.startMs, cue.endMs) << where;
        EXPECT_GE(cue.endMs - cue.startMs, 1000) << where;
        EXPECT_LE(cue.endMs - cue.startMs, 7000) << where;
        if (i > 0) {
            // A cue may start exactly when the previous one ends, but not earlier.
            EXPECT_GE(cue.startMs, cues[i - 1].endMs) << where;
        }
        EXPECT_LE(cue.lines.size(), 2) << where;
        int characters = 0;
        for (const QString &line : cue.lines) {
            // Counted with characterCount, so a character outside the basic plane counts once.
            EXPECT_LE(CueSplitter::characterCount(line), 42) << where;
            EXPECT_EQ(line, line.trimmed()) << where;
            // Each line must be a piece of the input's words, which still holds when an overlong
            // word runs on over a line break.
            EXPECT_TRUE(words(input).contains(line)) << where;
            characters += CueSplitter::characterCount(line);
        }
        // Reading rate in characters per second: 50 characters shown for 2000 ms is 25.0, the most
        // allowed.
        EXPECT_LE(characters * 1000.0 / double(cue.endMs - cue.startMs), 25.0) << where;
        spoken << cue.lines;
    }
    // Joining lines with nothing drops the spaces between them, so all spaces are removed from
    // both sides and only the characters and their order are compared.
    EXPECT_EQ(spoken.join(QString()).remove(' '), QString(words(input)).remove(' '));
    // The same document must also convert to WebVTT without coming out empty.
    EXPECT_TRUE(!test::subRipAsWebVtt(document).isEmpty());
}

// Joins each cue's lines with a space, giving one text per cue.
QStringList cueTexts(const QString &document)
{
    QStringList texts;
    for (const ParsedCue &cue : parse(document))
        texts << cue.lines.join(' ');
    return texts;
}

// Five sentences and 80 words, used as one 30-second window with no timestamps inside it.
const QString kLesson = QStringLiteral(
    "Today we look at how a river shapes the land around it. Water that moves fast carries sand, stones and "
    "even large rocks, and it cuts deep valleys into soft ground. Where the river slows down, near the sea, it "
    "drops what it carried, and new land slowly grows there. People have farmed these rich plains for thousands "
    "of years, because the soil is deep and easy to work. Next week we will follow one river from its source to "
    "the sea.");

struct SplitCase {
    const char *name;
    QString text;
};
class ReadableCues : public ::testing::TestWithParam<SplitCase> {};
TEST_P(ReadableCues, StayWithinTheLimitsAndKeepEveryWord)
{
    expectReadable(SubRip::fromText(GetParam().text), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableCues,
    ::testing::Values(
        // One 30-second window of 80 words, as the engine gives without timestamps.
        SplitCase{"ThirtySecondsEightyWords", "[00:00:00] " + kLesson + "\n[00:00:30] The end."},
        SplitCase{"NoPunctuation",
                  "[00:01:00] so we take the first number and we add the second one to it and then we look at what "
                  "we got and we write it down in the table next to the other results we had before the break and "
                  "then we compare them all together\n[00:01:20] Fine."},
        SplitCase{"OneWord", "[00:00:10] Hi\n[00:00:40] Again"},
        SplitCase{"TwoMarkersInOneSecond", "[00:00:05] Hello there.\n[00:00:05] Good morning.\n[00:00:08] Let us start."},
        SplitCase{"ThreeLongLinesInOneSecond",
                  "[00:00:04] The first line that the engine cut at about eighty characters on a word\n"
                  "[00:00:04] boundary, then the second line that follows it in the very same second,\n"
                  "[00:00:05] and the third one a second later.\n[00:00:14] Done."},
        SplitCase{"Cyrillic",
                  QString::fromUtf8("[00:00:00] Сьогодні ми поговоримо про те, як річка змінює землю навколо себе. "
                                    "Швидка вода несе пісок і каміння, а повільна залишає їх біля моря, де поступово "
                                    "виростає нова земля. Люди здавна обробляють ці родючі рівнини.\n[00:00:25] Кінець.")},
        SplitCase{"OverlongWord", "[00:00:00] Visit https://example.org/a/very/long/path/that/does/not/fit/on/one/line/at/all today\n"
                                  "[00:00:09] Bye."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadableCuesDetail, CutsAtSentenceEndsFirstAndSharesTimeByCharacters)
{
    const QString document = SubRip::fromText("[00:00:00] " + kLesson + "\n[00:00:30] The end.");
    const QStringList texts = cueTexts(document);
    int atSentenceEnd = 0;
    for (const QString &text : texts.mid(0, texts.size() - 1))
        atSentenceEnd += text.endsWith('.') ? 1 : 0;
    // Five sentences: each of their ends closes a cue; the rest end at clause marks or words.
    EXPECT_EQ(atSentenceEnd, 5) << document.toStdString();
    EXPECT_EQ(texts.last(), "The end.");

    // Time follows the characters: a cue starts where its first character falls in the 30 s.
    const QList<ParsedCue> cues = parse(document);
    const QString flat = kLesson.simplified();
    for (const ParsedCue &cue : cues.mid(0, cues.size() - 1)) {
        const qsizetype offset = flat.indexOf(cue.lines.join(' '));
        ASSERT_GE(offset, 0);
        // The expected start is the cue's character offset in the flattened lesson scaled to 30 s:
        // offset 100 of 400 characters gives 7500 ms, within 1 ms.
        EXPECT_NEAR(double(cue.startMs), 30000.0 * double(offset) / double(flat.size()), 1.0) << cue.lines.join(' ').toStdString();
    }
}

// With the words' times, a cut falls where its first word was said: here the
// speaker says the first half of the lesson quickly, pauses, then goes on.
TEST(ReadableCuesDetail, ALongRowIsCutWhereItsWordsWereSaid)
{
    const QStringList words = kLesson.simplified().split(' ');
    Segment segment{0.0, 30.0, kLesson.simplified(), std::nullopt, {}};
    const qsizetype half = words.size() / 2;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // The first half of the words is spread over 0 to 6 s and the rest over 20 to 30 s,
        // leaving a pause of about 14 s; each word lasts 0.1 s.
        const double start = i < half ? 6.0 * double(i) / double(half) : 20.0 + 10.0 * double(i - half) / double(words.size() - half);
        segment.words.append({start, start + 0.1, words[i]});
    }
    const QString document = SubRip::fromSegments({segment});
    const QList<ParsedCue> cues = parse(document);
    ASSERT_GE(cues.size(), 4) << document.toStdString();
    qsizetype at = 0; // the cue's first word among the row's
    for (const ParsedCue &cue : cues) {
        const QStringList said = cue.lines.join(' ').split(' ');
        // Together, the cues must give the row's words in order, with none skipped or repeated.
        ASSERT_EQ(words.mid(at, said.size()), said);
        // first is the index of this cue's first word, and at moves on past the cue's words.
        const qsizetype first = std::exchange(at, at + said.size());
        // The first cue is skipped; its first word starts at 0 s with the segment.
        if (first == 0)
            continue;
        // The word's own time, wherever in the row's characters it sits.
        EXPECT_EQ(cue.startMs, std::llround(segment.words[first].start * 1000.0)) << cue.lines.join(' ').toStdString();
    }
    // No cue of the first half runs into the pause's end, where the second half begins.
    for (const ParsedCue &cue : cues)
        EXPECT_FALSE(cue.startMs < 20000 && cue.endMs > 20000 + 100) << document.toStdString();
}

TEST(ReadableCuesDetail, TwoMarkersInOneSecondShareTheirTime)
{
    // Both markers at 5 s become one cue lasting until the next marker at 8 s; the last cue, with
    // no marker after it, ends 3 s after its start.
    const QList<ParsedCue> cues = parse(SubRip::fromText("[00:00:05] Hello there.\n[00:00:05] Good morning.\n[00:00:08] Let us start."));
    ASSERT_EQ(cues.size(), 2);
    EXPECT_EQ(cues[0].lines, QStringList{"Hello there. Good morning."});
    EXPECT_EQ(cues[0].startMs, 5000);
    EXPECT_EQ(cues[0].endMs, 8000);
    EXPECT_EQ(cues[1].lines, QStringList{"Let us start."});
    EXPECT_EQ(cues[1].startMs, 8000);
    EXPECT_EQ(cues[1].endMs, 11000);
}

TEST(ReadableCuesDetail, AShortTextBeforeAPauseStaysOneCueThatEndsEarly)
{
    // Each short text ends 7 s after its start although the next marker is 30 or 60 s later; the
    // last runs 3 s.
    const QList<ParsedCue> cues =
        parse(SubRip::fromText("[00:00:10] Hi\n[00:00:40] World and more words\n[00:01:40] Again"));
    ASSERT_EQ(cues.size(), 3);
    EXPECT_EQ(cues[0].startMs, 10000);
    EXPECT_EQ(cues[0].endMs, 17000);
    EXPECT_EQ(cues[1].lines, QStringList{"World and more words"});
    EXPECT_EQ(cues[1].startMs, 40000);
    EXPECT_EQ(cues[1].endMs, 47000);
    EXPECT_EQ(cues[2].startMs, 100000);
    EXPECT_EQ(cues[2].endMs, 103000);
}

TEST(ReadableCuesDetail, LinesAreBalancedAndCountCharactersNotBytes)
{
    const CueSplitter splitter;
    // These 57 characters do not fit one 42-character line, so they go on two lines whose lengths
    // differ by at most 8.
    const QStringList lines = splitter.wrap("Water that moves fast carries sand, stones and even rocks");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(std::abs(lines[0].size() - lines[1].size()), 8) << lines.join('|').toStdString();
    // 85 characters exceed two 42-character lines (84), so wrap returns nothing.
    EXPECT_TRUE(splitter.wrap(QString(85, 'x')).isEmpty());

    // 40 Cyrillic letters are 80 bytes: still one line.
    const QString cyrillic = QString::fromUtf8("Швидка вода несе пісок і каміння до моря");
    EXPECT_EQ(CueSplitter::characterCount(cyrillic), 40);
    EXPECT_EQ(splitter.wrap(cyrillic), QStringList{cyrillic});
    // The emoji is two UTF-16 units but counts as one character.
    EXPECT_EQ(CueSplitter::characterCount(QString::fromUtf8("a😀b")), 3);
}

TEST(ReadableCuesDetail, SegmentsOutOfOrderOverlappingOrWithoutLengthComeOutOrdered)
{
    // Out of order, overlapping (0 to 6 s against 5 to 9 s), with zero length, and with the end
    // before the start; each text begins with a space.
    const Segments segments{
        {5.0, 9.0, " Second part of the talk.", std::nullopt, {}},
        {0.0, 6.0, " First part, which runs into the second.", std::nullopt, {}},
        {9.0, 9.0, " A segment without length.", std::nullopt, {}},
        {15.0, 14.0, " An end before its start.", std::nullopt, {}},
    };
    const QString document = SubRip::fromSegments(segments);
    // The expected words follow the segments sorted by start time.
    expectReadable(document, "First part, which runs into the second. Second part of the talk. A segment without "
                             "length. An end before its start.");
}

// A line of a megabyte (a transcript pasted together by hand) near the end of
// a 10-minute recording: every cue lies inside the recording, in order.
TEST(ReadableCuesDetail, AHugeLineStaysInsideTheRecording)
{
    QString huge;
    // About a megabyte: the 40-character sentence repeated 25,000 times.
    while (huge.size() < 1'000'000)
        huge += QStringLiteral("Sediment settles where the river slows. ");
    // A minute before the end, and a second before it: too many words for
    // the time left even at a millisecond a cue.
    for (const char *start : {"[00:09:00] ", "[00:09:59] "}) {
        const QString text = "[00:00:05] Hello there.\n" + QString::fromLatin1(start) + huge;
        for (const SubRip::CueLayout layout : {SubRip::CueLayout::readable, SubRip::CueLayout::onePerLine}) {
            SCOPED_TRACE(start);
            // 600.0 is the recording's length in seconds, so every cue must end by 600000 ms.
            const QList<ParsedCue> cues = parse(SubRip::fromText(text, layout, 600.0));
            ASSERT_GE(cues.size(), 2);
            qsizetype words = 0;
            for (qsizetype i = 0; i < cues.size(); ++i) {
                EXPECT_LE(cues[i].endMs, 600000) << i;
                EXPECT_LT(cues[i].startMs, cues[i].endMs) << i;
                if (i > 0)
                    EXPECT_GE(cues[i].startMs, cues[i - 1].endMs) << i;
                words += cues[i].lines.join(' ').split(' ', Qt::SkipEmptyParts).size();
            }
            // Two for "Hello there." plus every word of the huge line.
            EXPECT_EQ(words, 2 + huge.split(' ', Qt::SkipEmptyParts).size()); // no word lost
        }
    }
}

TEST(ReadableCuesDetail, OneCuePerLineKeepsTheFormerLayout)
{
    const QString text = "[00:00:05] Hello\n[00:00:05] Same second\n[00:00:09] " + kLesson;
    // onePerLine makes one cue per marker line, each ending at the next marker: two lines in the
    // same second give a zero-length first cue, and the last runs 3 s.
    EXPECT_EQ(SubRip::fromText(text, SubRip::CueLayout::onePerLine),
              "1\n00:00:05,000 --> 00:00:05,000\nHello\n\n2\n00:00:05,000 --> 00:00:09,000\nSame second\n\n"
              "3\n00:00:09,000 --> 00:00:12,000\n" + kLesson + "\n\n");
}

} // namespace
