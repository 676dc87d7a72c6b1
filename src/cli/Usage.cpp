#include "Usage.h"

#include "ExitCodes.h"
#include "core/LanguageCatalogue.h"
#include "core/SpeechModel.h"

namespace quenlith::cli {

namespace {

struct CommandText {
    const char *name;
    const char *synopsis; // one or more lines, each a way to call it
    const char *description;
    bool takesModelOrLanguage;
};

const CommandText kCommands[] = {
    {"transcribe", "transcribe [--model NAME] [--language CODE] [--precise] [--keep-silence] [--fast] "
                   "[--speakers off|channels|auto|N] [--words FILE] FILE...",
     "Transcribes media files and stores the transcripts where the app keeps them.\n"
     "Every FILE must exist; nothing is prepared or downloaded otherwise.\n"
     "--precise times every line of about 80 characters from the speech itself,\n"
     "instead of one line per 30 seconds of audio.\n"
     "Pauses of 2 seconds or more are skipped (times stay those of the recording);\n"
     "--keep-silence recognises them too. --fast decodes greedily instead of with\n"
     "beam search: faster, slightly less accurate.\n"
     "--speakers labels who spoke: channels gives each channel of a stereo recording\n"
     "its own speaker; auto tells voices apart (the speaker models are needed, see\n"
     "the README); N (2 to 8) tells them apart knowing how many there are.\n"
     "--words names a text file of names and terms the recordings are likely to\n"
     "hold (one or more a line); they are given to the speech model before every\n"
     "30 seconds of audio, as much of them as it takes. Every line's words keep\n"
     "their times (see export json).",
     true},
    {"resume", "resume [--model NAME] [--language CODE] [--precise] [--keep-silence] [--fast] FILE",
     "Continues the interrupted transcription of a long recording after its last\n"
     "finished chunk.",
     true},
    {"export", "export srt|vtt [--one-cue-per-line] FILE\n"
               "export txt FILE\n"
               "export json [--summary] [--translation CODE] FILE\n"
               "export odt [--timestamps] FILE > FILE.odt",
     "Prints the stored transcript of FILE as SubRip or WebVTT subtitles, as clean\n"
     "text, or as JSON (file name, language, duration, and the segments with start\n"
     "and end in seconds and their text; --summary and --translation add the stored\n"
     "summary and the translation into CODE). Subtitles come as readable cues: at\n"
     "most two lines of 42 characters, 1 to 7 seconds each; --one-cue-per-line gives\n"
     "one cue per transcript line instead. odt writes an OpenDocument text for word\n"
     "processors (title, date, the text; --timestamps keeps the time markers).",
     false},
    {"summarize", "summarize [--language CODE] FILE",
     "Asks the local Ollama server for a summary of the stored transcript (in\n"
     "English unless --language says otherwise), stores it and prints it.",
     true},
    {"translate", "translate --language CODE FILE",
     "Asks the local Ollama server to translate the stored transcript, prints the\n"
     "translation as it comes and stores it.",
     true},
    {"store", "store dump|verify|compact FILE\n"
              "store put FILE KEY VALUE\n"
              "store delete FILE KEY",
     "Inspects or repairs one store file (a name ending in .qstore) under the same\n"
     "lock as the app. verify reports damage with its offset and exit status.\n"
     "A KEY or VALUE that begins with a dash follows \"--\".",
     false},
    {"help", "help [COMMAND]", "Prints this text, or the usage of one command.", false},
};

const CommandText *find(const QString &command)
{
    for (const CommandText &text : kCommands)
        if (command == QLatin1String(text.name))
            return &text;
    return nullptr;
}

QString synopsisOf(const CommandText &text, const QString &firstPrefix)
{
    QString lines;
    QString prefix = firstPrefix;
    for (const QString &line : QString::fromUtf8(text.synopsis).split(QLatin1Char('\n'))) {
        lines += prefix + QStringLiteral("quenlith-cli ") + line + QLatin1Char('\n');
        prefix = QString(firstPrefix.size(), QLatin1Char(' '));
    }
    return lines;
}

QString indented(const char *text)
{
    QString lines;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        lines += QStringLiteral("    ") + line + QLatin1Char('\n');
    return lines;
}

QString choices()
{
    QStringList models;
    for (const SpeechModelInfo &model : speechModels())
        models << model.name;
    return QStringLiteral("Models: %1 (default base).\nLanguages: %2 (default en).\n"
                          "Options may come before or after the files; \"--\" ends the options.\n")
        .arg(models.join(QStringLiteral(", ")), engineSupportedCodes().join(QStringLiteral(", ")));
}

QString exitStatuses()
{
    QString lines = QStringLiteral("Exit status:\n");
    for (const exitcode::Meaning &meaning : exitcode::kExitCodes)
        lines += QStringLiteral("  %1  %2\n").arg(meaning.code, 2).arg(QString::fromUtf8(meaning.text));
    return lines;
}

} // namespace

const QStringList &commandNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const CommandText &text : kCommands)
            list << QString::fromUtf8(text.name);
        return list;
    }();
    return names;
}

QString fullUsage()
{
    QString usage = QStringLiteral("usage: quenlith-cli COMMAND [ARGUMENTS]\n\n");
    for (const CommandText &text : kCommands)
        usage += synopsisOf(text, QStringLiteral("  ")) + indented(text.description);
    return usage + QLatin1Char('\n') + choices() + QLatin1Char('\n') + exitStatuses();
}

QString commandUsage(const QString &command)
{
    const CommandText *text = find(command);
    if (!text)
        return QString();
    return commandSynopsis(command) + QLatin1Char('\n') + QString::fromUtf8(text->description) +
           QStringLiteral("\n\n") + (text->takesModelOrLanguage ? choices() + QLatin1Char('\n') : QString()) +
           exitStatuses();
}

QString commandSynopsis(const QString &command)
{
    const CommandText *text = find(command);
    return text ? synopsisOf(*text, QStringLiteral("usage: ")) : QString();
}

} // namespace quenlith::cli
