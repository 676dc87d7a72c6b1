// quenlith-engine: runs whisper.cpp in a process of its own, so that an abort
// inside the native engine never takes the application down.
//
//   quenlith-engine --version
//   quenlith-engine --model PATH
//
// With --model it loads the model, writes one JSON line {"@type":"ready"} (or
// {"@type":"error","message":...} and exits 1), then answers each request line
// on standard input with one response line on standard output. Standard output
// carries nothing else; whisper.cpp's warnings go to standard error.
#include "JsonLines.h"
#include "WavReader.h"

#include <whisper.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

void logToStderr(ggml_log_level level, const char *text, void *)
{
    if (level >= GGML_LOG_LEVEL_WARN)
        std::fputs(text, stderr);
}

// The words of a segment with their times (10 ms units, as the segment's):
// its text tokens joined, a token that starts with a blank starting a word.
QJsonArray wordsOf(whisper_context *context, int segment)
{
    QJsonArray words;
    QByteArray text;
    std::int64_t start = 0;
    std::int64_t end = 0;
    const auto flush = [&] {
        const QString word = QString::fromUtf8(text).trimmed();
        if (!word.isEmpty())
            words.append(QJsonObject{{"from_ts", qint64(start)}, {"to_ts", qint64(std::max(start, end))}, {"text", word}});
        text.clear();
    };
    const whisper_token lastText = whisper_token_eot(context);
    const int count = whisper_full_n_tokens(context, segment);
    for (int i = 0; i < count; ++i) {
        const whisper_token_data token = whisper_full_get_token_data(context, segment, i);
        if (token.id >= lastText)
            continue; // timestamps and other special tokens
        const char *piece = whisper_full_get_token_text(context, segment, i);
        if (piece[0] == ' ' || text.isEmpty()) {
            flush();
            start = token.t0;
        }
        text += piece;
        end = token.t1;
    }
    flush();
    return words;
}

std::vector<whisper_token> tokensOf(whisper_context *context, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::vector<whisper_token> tokens(std::size_t(bytes.size()) + 8);
    int count = whisper_tokenize(context, bytes.constData(), tokens.data(), int(tokens.size()));
    if (count < 0) {
        tokens.resize(std::size_t(-count));
        count = whisper_tokenize(context, bytes.constData(), tokens.data(), int(tokens.size()));
    }
    tokens.resize(std::size_t(std::max(0, count)));
    return tokens;
}

// The words to expect as the model reads them, at most what it takes before
// a window (half its text context, less the marker before them): a longer
// list is cut after the last whole word that fits.
struct Prompt {
    std::vector<whisper_token> tokens;
    QString text; // the words given
    bool cut = false;
};

Prompt promptOf(whisper_context *context, const QString &list)
{
    const QStringList words = list.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto tokensOfFirst = [&](qsizetype count) {
        return tokensOf(context, QLatin1Char(' ') + words.mid(0, count).join(QLatin1Char(' ')));
    };
    const std::size_t most = std::size_t(std::max(1, whisper_n_text_ctx(context) / 2 - 1));
    qsizetype kept = words.size();
    if (tokensOfFirst(kept).size() > most) {
        qsizetype fits = 0, fails = kept; // the most words that fit lie in [fits, fails)
        while (fails - fits > 1) {
            const qsizetype middle = (fits + fails) / 2;
            (tokensOfFirst(middle).size() <= most ? fits : fails) = middle;
        }
        kept = fits;
    }
    if (kept == 0)
        return {};
    return {tokensOfFirst(kept), words.mid(0, kept).join(QLatin1Char(' ')), kept < words.size()};
}

QJsonObject transcribe(whisper_context *context, const QJsonObject &request)
{
    if (request.value("@type").toString() != QLatin1String("getTextFromWavFile"))
        return failure(QStringLiteral("Unknown request type: %1").arg(request.value("@type").toString()));

    std::vector<float> samples;
    std::string error;
    const std::string audio = request.value("audio").toString().toStdString();
    if (!readPcm16MonoWav(audio, samples, error))
        return failure(QString::fromStdString(error));

    const bool greedy = request.value("greedy").toBool(false);
    whisper_full_params params =
        whisper_full_default_params(greedy ? WHISPER_SAMPLING_GREEDY : WHISPER_SAMPLING_BEAM_SEARCH);
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    params.n_threads = std::clamp(request.value("threads").toInt(4), 1, hardware);
    params.translate = request.value("is_translate").toBool(false);
    const std::string language = request.value("language").toString(QStringLiteral("en")).toStdString();
    params.language = language.c_str();
    params.detect_language = false;
    params.print_special = request.value("is_special_tokens").toBool(false);
    params.no_timestamps = request.value("is_no_timestamps").toBool(true);
    params.split_on_word = request.value("split_on_word").toBool(false);
    // Segments longer than max_len characters are cut, which needs the time of
    // every token; so do the words' times asked for.
    params.max_len = std::max(0, request.value("max_len").toInt(0));
    const bool wordTimes = request.value("word_times").toBool(false);
    params.token_timestamps = wordTimes || (!params.no_timestamps && params.max_len > 0);
    if (request.value("no_fallback").toBool(false))
        params.temperature_inc = 0.0f;
    // Standard output is the protocol channel: whisper.cpp must print nothing there.
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    // No text carried from one 30-second window to the next: the usual cure
    // for repetition loops on long audio.
    params.n_max_text_ctx = 0;
    // The words to expect go before every window, and only they: the
    // context holds exactly them (and the marker before them).
    const Prompt prompt = promptOf(context, request.value("prompt").toString());
    if (!prompt.tokens.empty()) {
        params.prompt_tokens = prompt.tokens.data();
        params.prompt_n_tokens = int(prompt.tokens.size());
        params.carry_initial_prompt = true;
        params.no_context = true;
        params.n_max_text_ctx = int(prompt.tokens.size()) + 1;
    }

    const int code = whisper_full(context, params, samples.data(), int(samples.size()));
    if (code != 0)
        return failure(QStringLiteral("whisper_full failed with code %1").arg(code));

    QJsonArray segments;
    QByteArray text;
    const int count = whisper_full_n_segments(context);
    for (int i = 0; i < count; ++i) {
        const char *piece = whisper_full_get_segment_text(context, i);
        text += piece;
        // Text can be cut inside a multi-byte character; decoding replaces such bytes.
        QJsonObject segment{{"from_ts", qint64(whisper_full_get_segment_t0(context, i))},
                            {"to_ts", qint64(whisper_full_get_segment_t1(context, i))},
                            {"text", QString::fromUtf8(piece)}};
        if (wordTimes)
            segment.insert(QStringLiteral("words"), wordsOf(context, i));
        segments.append(segment);
    }
    QJsonObject answer{{"@type", "transcription"}, {"text", QString::fromUtf8(text)}, {"segments", segments}};
    if (!prompt.tokens.empty()) // what each window was given
        answer.insert(QStringLiteral("prompt"), QJsonObject{{"tokens", int(prompt.tokens.size())},
                                                            {"text", prompt.text},
                                                            {"cut", prompt.cut}});
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenlith-engine with whisper.cpp %s\n%s\n", whisper_version(), whisper_print_system_info());
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--model") != 0) {
        std::fprintf(stderr, "usage: quenlith-engine --version | --model PATH\n");
        return 2;
    }
    whisper_log_set(logToStderr, nullptr);
    whisper_context_params contextParams = whisper_context_default_params();
    contextParams.use_gpu = false;
    contextParams.flash_attn = true;
    whisper_context *context = whisper_init_from_file_with_params(argv[2], contextParams);
    if (!context) {
        writeLine(failure(QStringLiteral("Failed to load model: %1").arg(QString::fromLocal8Bit(argv[2]))));
        return 1;
    }
    writeLine({{"@type", "ready"}, {"model", QString::fromLocal8Bit(argv[2])}});

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument request = QJsonDocument::fromJson(QByteArray::fromStdString(line), &parseError);
        if (!request.isObject())
            writeLine(failure(QStringLiteral("Malformed request: %1").arg(parseError.errorString())));
        else
            writeLine(transcribe(context, request.object()));
    }
    whisper_free(context);
    return 0;
}
