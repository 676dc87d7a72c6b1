#pragma once
// The transcripts of the library-scale benchmarks: lectures of about a given
// size in the stored form, a line of 60 words every 30 seconds.
#include <QString>
#include <QStringList>

namespace quenlith::test {

// A transcript of about `bytes` bytes in the stored form.
inline QString lectureTranscript(int index, int bytes)
{
    QString text = QStringLiteral("File Name:    Lecture %1.mp4\nTimestamp:    2026-03-01 10:00:00\n\n").arg(index);
    static const QStringList words = QStringLiteral(
        "today we look at the structure of the course and how each module builds on the one before it "
        "the exercises at the end of every lesson repeat what was said and add a small step")
        .split(' ');
    int second = 0;
    int word = index;
    while (text.size() < bytes) {
        QString line = QStringLiteral("[%1:%2:%3]")
                           .arg(second / 3600, 2, 10, QLatin1Char('0'))
                           .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(second % 60, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 60; ++i)
            line += QLatin1Char(' ') + words[word++ % words.size()];
        text += line + QLatin1Char('\n');
        second += 30;
    }
    return text;
}

} // namespace quenlith::test
