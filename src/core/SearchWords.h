#pragma once

#include <QString>
#include <QStringList>

namespace quenlith {

// The words of a library search as the transcripts' index knows them: folded
// (see FoldedText) and split at everything that is not a letter or a digit.
namespace SearchWords {

// Text is searched from this many letters and digits on: shorter queries
// match too much of every transcript to say anything (names still match).
inline constexpr int kMinimumLetters = 3;

QStringList of(const QString &typed);
// Whether `words` are enough to look for in the text of transcripts.
bool searchText(const QStringList &words);

} // namespace SearchWords
} // namespace quenlith
