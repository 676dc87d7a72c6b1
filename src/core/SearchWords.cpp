#include "SearchWords.h"

#include "FoldedText.h"

namespace quenlith::SearchWords {

QStringList of(const QString &typed)
{
    QStringList words;
    QString word;
    for (const QChar c : FoldedText::fold(typed)) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

bool searchText(const QStringList &words)
{
    qsizetype letters = 0;
    for (const QString &word : words)
        letters += word.size();
    return letters >= kMinimumLetters;
}

} // namespace quenlith::SearchWords
