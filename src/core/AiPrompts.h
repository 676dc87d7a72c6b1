#pragma once

#include <QString>

namespace quenlith::AiPrompts {

// The English language name used in summary prompts: codes of the thirteen
// engine languages and a few Ukrainian words map to English names; anything
// else keeps its own spelling with the first letter upper-cased.
QString summaryLanguageName(const QString &language);

QString summaryPrompt(const QString &transcript, const QString &language);
QString translationPrompt(const QString &text, const QString &language);

// Removes Markdown marks and the model's own error remarks from a summary.
QString cleanMarkdown(const QString &text);

} // namespace quenlith::AiPrompts
