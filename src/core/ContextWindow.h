#pragma once

#include <QString>

namespace quenlith::ContextWindow {

// Llama 3 8B's whole window, in tokens.
inline constexpr int kLargest = 8192;

// A cautious count of Llama 3 tokens in a text: about three characters a
// token in Latin script, two in Cyrillic and the other alphabets, one for
// anything else.
int estimateTokens(const QString &text);

// Room for a summary (two or three paragraphs) in `language`, a name or a code.
int summaryAnswerTokens(const QString &language);

// Room for a translation of `text` into `language`: at least as many tokens
// as the text itself, and as many as its characters take in the target
// language's script (more for Cyrillic), with a margin because translations
// run longer than their source.
int translationAnswerTokens(const QString &text, const QString &language);

// Whether a request of `tokens` (prompt and answer) fits the largest window.
inline bool fits(int tokens)
{
    return tokens <= kLargest;
}

// Room for the answer to a part summary of at most `words` words in `language`.
int partSummaryAnswerTokens(int words, const QString &language);

// The length, in words, to ask of each of `parts` part summaries so that all
// of them share `freeTokens` of the final request: between kFewestPartWords
// and kMostPartWords.
inline constexpr int kFewestPartWords = 80;
inline constexpr int kMostPartWords = 250;
int partSummaryWords(int parts, int freeTokens, const QString &language);

// The window to ask for: 2048, 4096 or 8192, the smallest that holds
// `tokens`, else 8192. Ollama reloads the model whenever the window changes,
// so a few fixed sizes keep it loaded through a batch.
int windowFor(int tokens);

} // namespace quenlith::ContextWindow
