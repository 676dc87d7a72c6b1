#pragma once

#include "core/TranscriptFormat.h"

#include <QRegularExpression>
#include <QStringList>

namespace quenlith::test {

// A stored transcript of a long lecture: the two header lines, then `lines`
// lines five seconds apart (2160 make three hours), with a paragraph break
// every 150 lines. Each run of 20 lines names its own topic word
// ("topic017"), so any stretch of the text is known by the words it holds.
inline QString longTranscript(int lines)
{
    QString text = QStringLiteral("File Name:    lecture.mp4\nTimestamp:    2025-03-07 09:05:03\n\n");
    for (int line = 0; line < lines; ++line) {
        if (line > 0 && line % 150 == 0)
            text += QLatin1Char('\n');
        text += TranscriptFormat::formatTimestamp(line * 5.0) +
                QStringLiteral(" In this stretch about topic%1 the speaker explains step %2 of the method and gives "
                               "an example.\n")
                    .arg(line / 20, 3, 10, QLatin1Char('0'))
                    .arg(line % 20 + 1);
    }
    return text;
}

// The topic words in `text`, each once, in the order they first appear.
inline QStringList topicWords(const QString &text)
{
    static const QRegularExpression topic(QStringLiteral("topic\\d{3}"));
    QStringList words;
    for (auto matches = topic.globalMatch(text); matches.hasNext();) {
        const QString word = matches.next().captured();
        if (!words.contains(word))
            words << word;
    }
    return words;
}

// The "[HH:MM:SS]" markers in `text`, in order.
inline QStringList timeMarkers(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("\\[\\d{2}:\\d{2}:\\d{2}\\]"));
    QStringList markers;
    for (auto matches = marker.globalMatch(text); matches.hasNext();)
        markers << matches.next().captured();
    return markers;
}

// What the fake Ollama server answers a long run (FakeOllama::answerFor): a part summary names the topic
// words of its part (or of the part summaries it combines), the final summary
// is fixed, and a translation marks every line of its part "DE:", keeping the
// time markers and blank lines where they stand.
inline bool isPartSummary(const QString &prompt)
{
    return prompt.startsWith("You are summarising part ");
}

inline bool isTranslation(const QString &prompt)
{
    return prompt.startsWith("You are a professional translator.");
}

inline QString textOf(const QString &prompt)
{
    return prompt.mid(prompt.indexOf("\n\n") + 2);
}

inline QString translated(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("^(\\s*\\[\\d{2}:\\d{2}:\\d{2}\\] )"),
                                           QRegularExpression::MultilineOption);
    QString result = text;
    return result.replace(marker, QStringLiteral("\\1DE: "));
}

inline QStringList longRunAnswer(const QString &prompt)
{
    if (isPartSummary(prompt))
        return {"\nThis part covers ", topicWords(textOf(prompt)).join(' '), ".\n"};
    if (isTranslation(prompt)) {
        // A few lines a piece, the last with a line break to trim.
        const QStringList lines = translated(textOf(prompt)).split('\n');
        QStringList pieces;
        for (qsizetype line = 0; line < lines.size(); line += 40)
            pieces << lines.mid(line, 40).join('\n') + '\n';
        return pieces;
    }
    return {"The whole ", "lecture."};
}

} // namespace quenlith::test
