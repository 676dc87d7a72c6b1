#include "TranscriptJson.h"

#include "SubRip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace quenlith {

namespace {

QJsonArray segmentsOf(const QString &body, std::optional<double> duration)
{
    const QList<SubRip::MarkedLine> lines = SubRip::markedLines(body);
    QJsonArray segments;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double end = lines[i].end;
        if (i + 1 == lines.size() && duration && *duration > lines[i].start)
            end = *duration;
        segments.append(QJsonObject{{QStringLiteral("start"), lines[i].start},
                                    {QStringLiteral("end"), end},
                                    {QStringLiteral("text"), lines[i].text}});
    }
    return segments;
}

double milliseconds(double seconds)
{
    return std::round(seconds * 1000.0) / 1000.0;
}

QJsonArray segmentsOf(const Segments &typed, const SpeakerNames &names)
{
    QJsonArray segments;
    for (const Segment &segment : typed) {
        QJsonObject object{{QStringLiteral("start"), milliseconds(segment.start)},
                           {QStringLiteral("end"), milliseconds(segment.end)},
                           {QStringLiteral("text"), segment.text}};
        // Who said it, in a labelled transcript only.
        if (segment.speaker)
            object.insert(QStringLiteral("speaker"), names.of(*segment.speaker));
        // When each word was said, where the engine gave the words' times.
        if (!segment.words.isEmpty()) {
            QJsonArray words;
            for (const WordTime &word : segment.words)
                words.append(QJsonObject{{QStringLiteral("start"), milliseconds(word.start)},
                                         {QStringLiteral("end"), milliseconds(word.end)},
                                         {QStringLiteral("text"), word.text}});
            object.insert(QStringLiteral("words"), words);
        }
        segments.append(object);
    }
    return segments;
}

} // namespace

QByteArray TranscriptJson::document(const Input &input)
{
    QJsonObject root{{QStringLiteral("file"), input.fileName},
                     {QStringLiteral("language"), input.language},
                     {QStringLiteral("duration"), input.duration ? QJsonValue(*input.duration) : QJsonValue()},
                     {QStringLiteral("segments"), input.segments ? segmentsOf(*input.segments, input.speakerNames)
                                                                 : segmentsOf(input.body, input.duration)}};
    if (input.translation)
        root.insert(QStringLiteral("translation"),
                    QJsonObject{{QStringLiteral("language"), input.translation->language},
                                {QStringLiteral("segments"), segmentsOf(input.translation->body, input.duration)}});
    if (input.summary)
        root.insert(QStringLiteral("summary"), *input.summary);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace quenlith
