#pragma once

#include <QString>

namespace quenlith::AiPrompts {

// The English language name used in summary prompts: codes of the thirteen
// engine languages and a few Ukrainian words map to English names; anything
// else keeps its own spelling with the first letter upper-cased.
QString summaryLanguageName(const QString &language);

QString summaryPrompt(const QString &transcript, const QString &language);
QString translationPrompt(const QString &text, const QString &language);

// Asks for a faithful summary of part `index` (from 1) of `count` of a
// transcript too long for one request, in at most `words` words. `from` and
// `to` are the time markers the part runs between; empty without markers.
QString partSummaryPrompt(const QString &part, const QString &language, int index, int count, const QString &from,
                          const QString &to, int words);

// One part summary as a line of the text that takes the transcript's place
// when the part summaries are combined: its time range, then the summary.
QString partSummaryLine(const QString &summary, const QString &from, const QString &to);

// Removes Markdown marks and the model's own error remarks from a summary.
QString cleanMarkdown(const QString &text);

} // namespace quenlith::AiPrompts
