#include "core/TranscriptParts.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace quenlith;

namespace {

// One token a character keeps the sizes easy to follow.
int characters(const QString &text)
{
    return int(text.size());
}

QString joined(const QList<TranscriptPart> &parts)
{
    QString text;
    for (const TranscriptPart &part : parts)
        text += part.separator + part.text;
    return text;
}

QString line(int second, const QString &text)
{
    return QStringLiteral("[00:%1:%2] ").arg(second / 60, 2, 10, QLatin1Char('0')).arg(second % 60, 2, 10, QLatin1Char('0')) +
           text;
}

} // namespace

TEST(TranscriptParts, OnlyTheLeadingHeaderLinesAreRemoved)
{
    EXPECT_EQ(TranscriptParts::withoutHeader("File Name:    a.mp4\nTimestamp:    2025-03-07 09:05:03\n\n[00:00:01] A\n"
                                             "Timestamp: said in the talk\n"),
              "[00:00:01] A\nTimestamp: said in the talk\n");
    // A transcript saved after editing has no header: nothing of it goes, markers or not.
    EXPECT_EQ(TranscriptParts::withoutHeader("First line\nSecond line\n[00:00:09] Third"),
              "First line\nSecond line\n[00:00:09] Third");
    EXPECT_EQ(TranscriptParts::withoutHeader(QString::fromUtf8("  Файл: a.mp4\nЧасопоминка: 1\nBody")), "Body");
}

TEST(TranscriptParts, PartsFitAreEvenAndGiveTheBodyBack)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << line(i * 5, QStringLiteral("Ten characters of text here."));
    // A paragraph break (with a blank line holding spaces) stays where it was.
    const QString body = lines.mid(0, 4).join('\n') + "\n  \n\n" + lines.mid(4).join('\n');
    const int lineCost = int(lines[0].size()) + 1;
    const QList<TranscriptPart> parts = TranscriptParts::split("\n\n" + body + "\n\n", lineCost * 7, characters);
    ASSERT_EQ(parts.size(), 2); // 5 and 5 lines, not 7 and 3
    EXPECT_EQ(joined(parts), body);
    for (const TranscriptPart &part : parts) {
        EXPECT_LE(part.separator.size() + part.text.size(), lineCost * 7);
        for (const QString &partLine : part.text.split('\n'))
            EXPECT_TRUE(partLine.trimmed().isEmpty() || lines.contains(partLine)) << partLine.toStdString();
    }
    EXPECT_EQ(parts[0].separator, "");
    EXPECT_EQ(parts[0].startMarker, "[00:00:00]");
    EXPECT_EQ(parts[0].endMarker, "[00:00:20]");
    EXPECT_EQ(parts[1].startMarker, "[00:00:25]");
    EXPECT_EQ(parts[1].endMarker, "[00:00:45]");

    const QList<TranscriptPart> one = TranscriptParts::split(body, 100000, characters);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].text, body);
    EXPECT_TRUE(TranscriptParts::split("\n \n", 100, characters).isEmpty());
}

TEST(TranscriptParts, ALineLongerThanAPartIsCutAtSentenceEndsThenAtBlanks)
{
    const QString sentences = QStringLiteral("One sentence ends here. Does another? Yes!  \u00ABQuoted.\u00BB Last one\u2026 done.");
    const QString body = line(0, "Short.") + '\n' + line(5, sentences) + '\n' + line(9, "After.");
    const QList<TranscriptPart> parts = TranscriptParts::split(body, 40, characters);
    EXPECT_EQ(joined(parts), body);
    // Cuts inside the line fall after sentence ends only, and a part that
    // starts inside the line runs from the line's marker.
    static const QRegularExpression sentenceEnd(QString::fromUtf8("[.!?\u2026\u00BB]$"));
    int insideTheLine = 0;
    for (const TranscriptPart &part : parts) {
        EXPECT_LE(part.separator.size() + part.text.size(), 40) << part.text.toStdString();
        EXPECT_TRUE(part.text.contains(sentenceEnd)) << part.text.toStdString();
        if (!part.separator.isEmpty() && !part.separator.contains('\n')) {
            ++insideTheLine;
            EXPECT_EQ(part.startMarker, "[00:00:05]") << part.text.toStdString();
        }
    }
    EXPECT_GE(insideTheLine, 2);

    // A sentence longer than a part is cut at blanks, a word longer than a part anywhere.
    const QString words = QStringLiteral("[00:00:01] no sentence end in this long stretch of words ") + QString(25, 'x');
    const QList<TranscriptPart> cut = TranscriptParts::split(words, 12, characters);
    EXPECT_EQ(joined(cut), words);
    for (const TranscriptPart &part : cut)
        EXPECT_LE(part.separator.size() + part.text.size(), 12) << part.text.toStdString();
    EXPECT_EQ(cut[1].separator, " ");
}
