/*
 * Checks that FoldedText finds a folded query in a text regardless of case and accents, including
 * decomposed accents, Cyrillic and characters outside the basic plane. Each Match gives a start
 * and length in the original text, so cutting the text at a match returns its original spelling.
 */
#include "core/FoldedText.h"

#include <gtest/gtest.h>

using namespace quenlith;

namespace {

// The matched pieces of `text`, as the text has them.
QStringList found(const QString &text, const QString &query)
{
    QStringList pieces;
    // Pieces are cut from the unfolded text, so the expected results keep their accents and case.
    for (const FoldedText::Match &match : FoldedText(text).find(FoldedText::fold(query)))
        pieces << text.mid(match.start, match.length);
    return pieces;
}

struct Case {
    const char *what;
    QString text;
    QString query;
    QStringList expected;
};

class FoldedTextFind : public ::testing::TestWithParam<Case> {};

TEST_P(FoldedTextFind, FindsIgnoringCaseAndAccents)
{
    EXPECT_EQ(found(GetParam().text, GetParam().query), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldedTextFind,
    ::testing::Values(
        Case{"accent_in_text", "Café crème", "creme", {"crème"}},
        Case{"accent_in_query", "Cafe creme", "CRÈME", {"creme"}},
        Case{"decomposed_accent", QString("cre") + QChar(0x0300) + "me", "creme",
             {QString("cre") + QChar(0x0300) + "me"}},
        Case{"cyrillic_case", "Ещё раз: ЕЩЁ", "еще", {"Ещё", "ЕЩЁ"}},
        Case{"several_in_a_row", "la la LA", "la", {"la", "la", "LA"}},
        Case{"no_overlap", "aaaa", "aa", {"aa", "aa"}},
        Case{"outside_the_basic_plane", QString("note 🎵 Ünd"), "und", {"Ünd"}},
        Case{"nothing", "Hello", "bye", {}},
        Case{"empty_query", "Hello", "", {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.what); });

TEST(FoldedText, MatchesPointIntoTheOriginalText)
{
    const QString text = "Ünïcödé and unicode";
    const QList<FoldedText::Match> matches = FoldedText(text).find(FoldedText::fold("UNICODE"));
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0], (FoldedText::Match{0, 7}));
    // Offsets count characters of the original text: the accented word is 7 long, and the second
    // match starts at 12.
    EXPECT_EQ(matches[1], (FoldedText::Match{12, 7}));
}

} // namespace
