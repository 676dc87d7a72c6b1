#include "AiPrompts.h"

#include <QRegularExpression>
#include <QStringList>

namespace quenlith::AiPrompts {

namespace {

// The fixed instruction text of a summary, in seven pieces that the language
// name, its guard and its greeting are put between.
const QString kPieces[7] = {
    // Piece 1
    QStringLiteral(R"PIECE(STRICT OUTPUT REQUIREMENT: The output must contain ONLY the narrative summary of the transcript. Do not include introductory phrases, apologies, meta-comments about the language or length of the text, or any error messages.

LANGUAGE GUARD: )PIECE"),
    // Piece 2
    QStringLiteral(R"PIECE(

CRITICAL CONTEXT RULE: Generate summary ONLY based on the provided transcript. Do NOT use external knowledge or details from other lectures, videos, or courses unless they are explicitly mentioned in the current transcript. Do NOT reference tools, concepts, or topics (like SOW, Gemini, pricing models, etc.) unless they are actually discussed in this specific transcript. If a term is not mentioned in the transcript, do NOT include it in the summary.

CRITICAL: Do NOT use any Markdown formatting. No asterisks (**), no bullet points with symbols (*, -, •, or numbers), no hashtags (#), and no numbered lists (1., 2., 3.). Use ONLY clean, indented paragraphs with proper spacing.

You are an educational content writer. Your task is to create a cohesive, narrative summary that reads like a natural story or personal introduction. Write in a professional, encouraging, and practical tone using natural, fluent )PIECE"),
    // Piece 3
    QStringLiteral(R"PIECE(.

NARRATIVE STRUCTURE REQUIREMENTS (2-3 Paragraphs):

PARAGRAPH 1 - Introduction & Context:
Start with a warm greeting appropriate for the course context (e.g., )PIECE"),
    // Piece 4
    QStringLiteral(R"PIECE( or similar). If the speaker introduces themselves with their name and role/position (e.g., "I am Tavin, Engineering Director"), ALWAYS mention this: "In this video, [Name], [Role], [brief description if provided]..." Explain what this video is about in an engaging way. Set the context by describing the topic and why it matters, using ONLY information from the transcript.

PARAGRAPH 2 - The Core Content:
Describe the main content as a logical flow or story. Mention the target audience (architects, engineers, etc.) ONLY if explicitly mentioned in the transcript. Tell the story of what is covered, what the user will learn, or the journey described. Mention specific tools, skills, or concepts ONLY if they appear in the transcript. Keep it narrative and natural, not bulleted. Make it feel like a personal introduction to the topic.

PARAGRAPH 3 (Optional) - Conclusion & Value:
If there is a clear conclusion, call to action, or next steps mentioned in the transcript, include a third paragraph. Finish with how this content helps the user, but ONLY based on what is actually stated in the transcript. End on an encouraging, practical note. If the transcript does not have a clear conclusion, you may end with paragraph 2.

FORMATTING RULES:
- Write in 2-3 distinct paragraphs, each separated by ONE blank line
- Use proper paragraph indentation (indent first line of each paragraph)
- Do NOT use bullet points, numbered lists, or any symbols
- Do NOT include timestamps anywhere in the summary
- Write everything EXCLUSIVELY in )PIECE"),
    // Piece 5
    QStringLiteral(R"PIECE(
- Use clean, professional prose - no formatting symbols
- Each paragraph should be 4-6 sentences, flowing naturally like a story
- Remove excessive whitespace - use only ONE blank line between paragraphs

LANGUAGE QUALITY REQUIREMENTS:
- Use natural, professional )PIECE"),
    // Piece 6
    QStringLiteral(R"PIECE( throughout
- Do NOT mix languages (e.g., do not write "навч yourselves" - use proper Ukrainian: "навчіться")
- Use correct grammar and natural phrasing (e.g., "цінних пропозицій" not "цінованих пропозицій")
- Write as a native speaker would - fluent and natural
- Avoid literal translations or broken phrases
- If writing in Ukrainian, use proper Ukrainian grammar and vocabulary

TONE & STYLE:
- Professional: Use appropriate business/educational language
- Encouraging: Motivate the reader to engage with the content
- Practical: Focus on actionable value, avoid "fluff"
- Narrative: Tell a story, like a personal introduction, not a list of facts
- Natural: Read like a human wrote it, not a machine translation
- No symbols: Avoid special characters like asterisks, dashes, bullets, numbers, or any formatting symbols

STRICT ACCURACY REQUIREMENTS:
- Extract information ONLY from what is actually stated in THIS transcript
- Do NOT invent, assume, or infer information not explicitly mentioned
- Do NOT reference concepts, tools, or topics from other videos or lectures
- If specific terms are mentioned (like "KESTRO", "Gemini", "SOW"), use them ONLY if they appear in THIS transcript
- If the speaker introduces themselves, ALWAYS mention their name and role in the first paragraph
- Maintain factual accuracy - summarize and narrate ONLY what is said in this transcript
- Do NOT create fictional information, scenarios, or references to other content
- Do NOT use knowledge from other courses or videos - ONLY use what is in the provided transcript

OUTPUT: Generate the summary EXCLUSIVELY in natural, professional )PIECE"),
    // Piece 7
    QStringLiteral(R"PIECE( as a cohesive 2-3 paragraph narrative. Output ONLY the summary content with no meta-comments, no headers, no labels - just pure narrative text that reads like a natural story.)PIECE"),
};

QString guardFor(const QString &name)
{
    if (name == QStringLiteral("Ukrainian") || name == QStringLiteral("Russian"))
        return QStringLiteral("Output exclusively in %1. If the requested language is %1, do not output a single "
                              "English word in the summary body. No English characters, phrases, or meta-talk allowed. "
                              "Every word must be in %1.")
            .arg(name);
    if (name == QStringLiteral("English"))
        return QStringLiteral("Output exclusively in English. No meta-comments or apologies allowed.");
    return QStringLiteral("Output exclusively in ") + name + QStringLiteral(". No English characters or meta-talk allowed.");
}

QString greetingFor(const QString &name)
{
    if (name == QStringLiteral("Ukrainian"))
        return QStringLiteral("Вітаємо на курсі!");
    if (name == QStringLiteral("English"))
        return QStringLiteral("Welcome to the course!");
    return QStringLiteral("Welcome!");
}

} // namespace

QString summaryLanguageName(const QString &language)
{
    static const QStringList codes{"uk", "en", "pl", "de", "fr", "ru", "es", "it", "pt", "nl", "tr", "cs", "bg"};
    static const QStringList names{"Ukrainian", "English", "Polish", "German", "French", "Russian", "Spanish",
                                   "Italian", "Portuguese", "Dutch", "Turkish", "Czech", "Bulgarian"};
    QString name = language.trimmed();
    if (name.size() <= 3) {
        const qsizetype code = codes.indexOf(name.toLower());
        if (code >= 0)
            name = names[code];
    }
    const QString lower = name.toLower();
    for (const QString &known : names)
        if (known.toLower() == lower)
            name = known;
    if (lower == QStringLiteral("українська"))
        name = QStringLiteral("Ukrainian");
    else if (lower == QStringLiteral("російська"))
        name = QStringLiteral("Russian");
    else if (lower == QStringLiteral("англійська"))
        name = QStringLiteral("English");
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

QString summaryPrompt(const QString &transcript, const QString &language)
{
    const QString name = summaryLanguageName(language);
    return kPieces[0] + guardFor(name) + kPieces[1] + name + kPieces[2] + greetingFor(name) + kPieces[3] + name +
           kPieces[4] + name + kPieces[5] + name + kPieces[6] + QStringLiteral("\n\n") + transcript;
}

QString translationPrompt(const QString &text, const QString &language)
{
    return QStringLiteral("You are a professional translator. Translate the following text into ") + language +
           QStringLiteral(". Maintain the original meaning and technical terms. Output ONLY the translated text "
                          "without any comments.") +
           QStringLiteral("\n\n") + text;
}

QString partSummaryPrompt(const QString &part, const QString &language, int index, int count, const QString &from,
                          const QString &to, int words)
{
    const QString range = from.isEmpty() ? QString() : QStringLiteral(" that covers the recording from %1 to %2").arg(from, to);
    return QStringLiteral("You are summarising part %1 of %2 of a long transcript%3. Write a faithful summary of this "
                          "part in %4: keep its topics, names, roles, terms, examples and conclusions in the order they "
                          "are said, and add nothing that this part does not say. Write at most %5 words of plain prose, "
                          "without headings, lists, Markdown, timestamps or remarks about the task.")
               .arg(index)
               .arg(count)
               .arg(range, summaryLanguageName(language))
               .arg(words) +
           QStringLiteral("\n\n") + part;
}

QString partSummaryLine(const QString &summary, const QString &from, const QString &to)
{
    QString range;
    if (!from.isEmpty())
        range = (from == to || to.isEmpty() ? from : from + QStringLiteral(" to ") + to) + QStringLiteral(": ");
    return range + summary.simplified();
}

QString cleanMarkdown(const QString &text)
{
    if (text.isEmpty())
        return text;
    using Re = QRegularExpression;
    const auto ci = Re::CaseInsensitiveOption | Re::UseUnicodePropertiesOption;
    const QString words = QStringLiteral("(?:Критична|Критично|Critical|Error|Помилка|Warning|Попередження|Помилково)");
    static const Re quotedNote(QStringLiteral("['\"]") + words + QStringLiteral("[:'\"]\\s*[^'\"]*['\"]"), ci);
    static const Re noteLine(QStringLiteral("^") + words + QStringLiteral("[:\\s].*?\\n"), ci | Re::MultilineOption);
    static const Re lineWithNote(QStringLiteral("^.*?") + words + QStringLiteral("[:\\s].*?\\n"), ci | Re::MultilineOption);
    static const Re bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    static const Re italic(QStringLiteral("(?<!\\*)\\*([^*]+)\\*(?!\\*)"));
    static const Re heading(QStringLiteral("^#+\\s*"), Re::MultilineOption);
    static const Re bullet(QStringLiteral("^[\\s]*[-*+]\\s+"), Re::MultilineOption);
    static const Re loneAsterisk(QStringLiteral("(?<!\\*)\\*(?!\\*)"));
    static const Re dashBullet(QStringLiteral("^[\\s]*-\\s+"), Re::MultilineOption);
    static const Re blanks(QStringLiteral("[ \\t]+"));
    static const Re fourBreaks(QStringLiteral("\\n{4,}"));
    static const Re threeBreaks(QStringLiteral("\\n{3,}"));

    QString result = text;
    result.remove(quotedNote);
    result.remove(noteLine);
    result.remove(lineWithNote);
    result.replace(bold, QStringLiteral("\\1"));
    result.replace(italic, QStringLiteral("\\1"));
    result.remove(heading);
    result.remove(bullet);
    result.remove(loneAsterisk);
    result.remove(dashBullet);
    result.replace(blanks, QStringLiteral(" "));
    result.replace(fourBreaks, QStringLiteral("\n\n"));
    QStringList lines = result.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    result = lines.join(QLatin1Char('\n'));
    result.replace(threeBreaks, QStringLiteral("\n\n"));
    return result.trimmed();
}

} // namespace quenlith::AiPrompts
