#include "ContextWindow.h"

#include "AiPrompts.h"

#include <QStringList>
#include <algorithm>

namespace quenlith::ContextWindow {

namespace {

constexpr int kSummaryCharacters = 3072; // two or three paragraphs of four to six sentences
constexpr int kCharactersPerWord = 8;    // a cautious average with its blank and punctuation

bool isAlphabetic(char16_t unit)
{
    return (unit >= 0x00C0 && unit <= 0x024F)     // accented Latin
           || (unit >= 0x0370 && unit <= 0x03FF)  // Greek
           || (unit >= 0x0400 && unit <= 0x052F); // Cyrillic
}

bool writesCyrillic(const QString &language)
{
    static const QStringList cyrillic{QStringLiteral("Ukrainian"), QStringLiteral("Russian"), QStringLiteral("Bulgarian")};
    return cyrillic.contains(AiPrompts::summaryLanguageName(language));
}

int ceilDivide(qint64 value, qint64 divisor)
{
    return int((value + divisor - 1) / divisor);
}

int answerTokens(qsizetype characters, const QString &language)
{
    return ceilDivide(characters, writesCyrillic(language) ? 2 : 3);
}

} // namespace

int estimateTokens(const QString &text)
{
    qint64 sixths = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        sixths += unit < 0x80 ? 2 : isAlphabetic(unit) ? 3 : 6;
    }
    return ceilDivide(sixths, 6);
}

int summaryAnswerTokens(const QString &language)
{
    return answerTokens(kSummaryCharacters, language);
}

int translationAnswerTokens(const QString &text, const QString &language)
{
    const int tokens = std::max(estimateTokens(text), answerTokens(text.size(), language));
    return ceilDivide(qint64(tokens) * 5, 4);
}

int partSummaryAnswerTokens(int words, const QString &language)
{
    return answerTokens(qsizetype(words) * kCharactersPerWord, language);
}

int partSummaryWords(int parts, int freeTokens, const QString &language)
{
    int words = kMostPartWords;
    while (words > kFewestPartWords && qint64(parts) * partSummaryAnswerTokens(words, language) > freeTokens)
        words -= 10;
    return std::max(words, kFewestPartWords);
}

int windowFor(int tokens)
{
    for (const int window : {2048, 4096})
        if (tokens <= window)
            return window;
    return kLargest;
}

} // namespace quenlith::ContextWindow
