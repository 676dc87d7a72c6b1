// make-test-model: writes a valid whisper.cpp GGML model for tests.
//
//   make-test-model tiny|base|small|small-shape OUT [WORDS|loop]
//
// The encoder has random weights (it costs what a real model of these
// dimensions costs); the decoder is wired so that its output is a fixed
// script: attention outputs and the positional embedding are zero, token
// embeddings are one-hot for the script's tokens, and the first decoder MLP is
// a lookup from the last token to the next one. Every 30-second window thus
// recognises " Hello from the Quenlith test model." whatever the audio. Asked
// for timestamps, it recognises that sentence and three more per window, each
// opened and closed by its timestamp tokens (0-6 s, 6.02-16 s, 16.02-22 s,
// 22.02-29 s); the second is longer than 80 characters. With "loop" the
// timed window is caught in a repetition loop instead: the first sentence
// (0-4 s), " Thank you for watching." five times over (4 s each), then
// " That is all for today." (24.02-29 s).
// "tiny" and "base" have the real dimensions of those models (about 77.7 and
// 148 MB, above each one's minimum size; "base" is the app's default model);
// "small" is a one-layer model of a few MB for fast tests; "small-shape" has
// the real dimensions of the small model (about 465 MB, above its minimum). WORDS (up to 300)
// makes the script that many distinct words long instead, so decoding costs
// about what real speech costs (benchmarks); such a script has no timestamps.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct Dims {
    int state, heads, layers;
};

constexpr int kVocab = 51865;      // multilingual
constexpr int kTextTokens = 50257; // ids below the end-of-text token
constexpr int kEot = 50257;
constexpr int kTranscribe = 50359;
constexpr int kNoTimestamps = 50363;
constexpr int kTimestampBegin = 50364; // <|0.00|>; one more per 20 ms
constexpr int kAudioCtx = 1500, kTextCtx = 448, kMels = 80, kFft = 201;
constexpr float kEmbedding = 4.0f; // scales the logits of the script tokens

std::uint32_t rngState = 0x9E3779B9u;
float nextRandom(float amplitude)
{
    rngState ^= rngState << 13;
    rngState ^= rngState >> 17;
    rngState ^= rngState << 5;
    return (float(rngState) / 4294967296.0f * 2.0f - 1.0f) * amplitude;
}

std::uint16_t toHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent <= 0)
        return std::uint16_t(sign); // tiny values flush to zero
    if (exponent >= 31)
        return std::uint16_t(sign | 0x7bffu);
    return std::uint16_t(sign | (std::uint32_t(exponent) << 10) | (mantissa >> 13));
}

class Writer {
public:
    explicit Writer(const std::string &path) : out(path, std::ios::binary) {}
    void i32(std::int32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); }
    void f32(float v) { out.write(reinterpret_cast<const char *>(&v), 4); }
    void bytes(const std::string &s) { out.write(s.data(), std::streamsize(s.size())); }

    // ne: ggml dimensions (ne[0] varies fastest). half: store as F16.
    void tensor(const std::string &name, std::vector<int> ne, bool half, const std::vector<float> &data)
    {
        i32(std::int32_t(ne.size()));
        i32(std::int32_t(name.size()));
        i32(half ? 1 : 0);
        for (int d : ne)
            i32(d);
        bytes(name);
        if (half) {
            std::vector<std::uint16_t> h(data.size());
            for (std::size_t i = 0; i < data.size(); ++i)
                h[i] = toHalf(data[i]);
            out.write(reinterpret_cast<const char *>(h.data()), std::streamsize(h.size() * 2));
        } else {
            out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size() * 4));
        }
    }
    bool ok() const { return bool(out); }

private:
    std::ofstream out;
};

std::vector<float> filled(std::size_t n, float v) { return std::vector<float>(n, v); }
std::vector<float> randomValues(std::size_t n, float amplitude)
{
    std::vector<float> v(n);
    for (float &x : v)
        x = nextRandom(amplitude);
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, Dims> kinds{
        {"tiny", {384, 6, 4}}, {"base", {512, 8, 6}}, {"small", {64, 2, 1}}, {"small-shape", {768, 12, 12}}};
    if (argc < 3 || argc > 4 || !kinds.count(argv[1])) {
        std::fprintf(stderr, "usage: make-test-model tiny|base|small|small-shape OUT [WORDS|loop]\n");
        return 2;
    }
    const Dims dims = kinds.at(argv[1]);
    const int n = dims.state;

    // The script: every token id appears once, so the last token decides the
    // next. A token may lead to a second one with a lower weight: that one
    // wins where the first is suppressed, as timestamps are when the engine
    // is asked for none.
    struct Step {
        int from, to;
        float weight;
    };
    std::vector<std::string> words; // the text of token 1000 + i
    std::vector<Step> steps;
    auto sentence = [&](int from, const std::vector<std::string> &parts) {
        for (const std::string &part : parts) {
            words.push_back(part);
            steps.push_back({from, 999 + int(words.size()), 1.0f});
            from = 999 + int(words.size());
        }
        return from; // the last token
    };
    auto timestamp = [](double seconds) { return kTimestampBegin + int(std::lround(seconds / 0.02)); };
    const bool loop = argc == 4 && std::strcmp(argv[3], "loop") == 0;
    if (argc == 4 && !loop) {
        const int count = std::min(std::max(std::atoi(argv[3]), 1), 300);
        std::vector<std::string> parts;
        for (int i = 0; i < count; ++i)
            parts.push_back(" word" + std::to_string(i));
        parts.push_back(".");
        steps.push_back({sentence(kNoTimestamps, parts), kEot, 1.0f});
    } else {
        // Without timestamps: the first sentence, then the end of the text.
        const int first = sentence(kNoTimestamps, {" Hello", " from", " the", " Quenlith", " test", " model", "."});
        steps.push_back({first, kEot, 0.8f});
        // With timestamps: each sentence between its two timestamps; the
        // first one starts after the task token, and repeated sentences get
        // tokens of their own.
        struct Timed {
            std::vector<std::string> parts;
            double start, end;
        };
        std::vector<Timed> timed;
        if (loop) {
            timed.push_back({{}, 0.0, 4.0});
            for (int k = 0; k < 5; ++k)
                timed.push_back({{" Thank", " you", " for", " watching."}, 4.02 + 4.0 * k, 8.0 + 4.0 * k});
            timed.push_back({{" That", " is", " all", " for", " today."}, 24.02, 29.0});
        } else {
            timed = {{{}, 0.0, 6.0},
                     {{" It", " reads", " every", " lesson", " aloud", " in", " short", " lines,", " and", " each",
                       " line", " of", " the", " script", " keeps", " a", " time", " of", " its", " own."},
                      6.02, 16.0},
                     {{" Click", " a", " line", " to", " hear", " it", " again."}, 16.02, 22.0},
                     {{" That", " is", " all", " for", " today."}, 22.02, 29.0}};
        }
        int previous = kTranscribe;
        for (const Timed &part : timed) {
            steps.push_back({previous, timestamp(part.start), 1.0f});
            // The first sentence is the one said without timestamps.
            const int last = part.parts.empty() ? first : sentence(timestamp(part.start), part.parts);
            if (part.parts.empty())
                steps.push_back({timestamp(part.start), 1000, 1.0f});
            previous = timestamp(part.end);
            steps.push_back({last, previous, 1.0f});
        }
        steps.push_back({previous, kEot, 1.0f});
    }
    std::map<int, int> dimension; // token -> one-hot dimension
    for (const Step &step : steps)
        for (const int token : {step.from, step.to})
            dimension.emplace(token, int(dimension.size()));
    if (int(dimension.size()) > n || int(steps.size()) > 4 * n) {
        std::fprintf(stderr, "the script needs more dimensions than the model has\n");
        return 2;
    }

    Writer w(argv[2]);
    w.i32(0x67676d6c);
    for (int v : {kVocab, kAudioCtx, n, dims.heads, dims.layers, kTextCtx, n, dims.heads, dims.layers, kMels, 1})
        w.i32(v);

    w.i32(kMels);
    w.i32(kFft);
    for (int m = 0; m < kMels; ++m)
        for (int f = 0; f < kFft; ++f)
            w.f32(std::abs(f - (m * kFft) / kMels) < 3 ? 0.5f : 0.0f);

    w.i32(kTextTokens);
    for (int i = 0; i < kTextTokens; ++i) {
        std::string word = i == 220 ? " " : "<" + std::to_string(i) + ">";
        if (i >= 1000 && i < 1000 + int(words.size()))
            word = words[std::size_t(i - 1000)];
        w.i32(std::int32_t(word.size()));
        w.bytes(word);
    }

    const std::size_t nn = std::size_t(n) * n, n4 = std::size_t(n) * 4 * n;
    // Encoder: small random weights keep its activations finite.
    w.tensor("encoder.positional_embedding", {n, kAudioCtx}, false, randomValues(std::size_t(n) * kAudioCtx, 0.02f));
    w.tensor("encoder.conv1.weight", {3, kMels, n}, true, randomValues(std::size_t(3) * kMels * n, 0.05f));
    w.tensor("encoder.conv1.bias", {1, n}, false, filled(n, 0));
    w.tensor("encoder.conv2.weight", {3, n, n}, true, randomValues(3 * nn, 0.05f));
    w.tensor("encoder.conv2.bias", {1, n}, false, filled(n, 0));
    w.tensor("encoder.ln_post.weight", {n}, false, filled(n, 1));
    w.tensor("encoder.ln_post.bias", {n}, false, filled(n, 0));
    for (int l = 0; l < dims.layers; ++l) {
        const std::string p = "encoder.blocks." + std::to_string(l) + ".";
        w.tensor(p + "mlp_ln.weight", {n}, false, filled(n, 1));
        w.tensor(p + "mlp_ln.bias", {n}, false, filled(n, 0));
        w.tensor(p + "mlp.0.weight", {n, 4 * n}, true, randomValues(n4, 0.02f));
        w.tensor(p + "mlp.0.bias", {4 * n}, false, filled(4 * n, 0));
        w.tensor(p + "mlp.2.weight", {4 * n, n}, true, randomValues(n4, 0.02f));
        w.tensor(p + "mlp.2.bias", {n}, false, filled(n, 0));
        w.tensor(p + "attn_ln.weight", {n}, false, filled(n, 1));
        w.tensor(p + "attn_ln.bias", {n}, false, filled(n, 0));
        w.tensor(p + "attn.query.weight", {n, n}, true, randomValues(nn, 0.02f));
        w.tensor(p + "attn.query.bias", {n}, false, filled(n, 0));
        w.tensor(p + "attn.key.weight", {n, n}, true, randomValues(nn, 0.02f));
        w.tensor(p + "attn.value.weight", {n, n}, true, randomValues(nn, 0.02f));
        w.tensor(p + "attn.value.bias", {n}, false, filled(n, 0));
        w.tensor(p + "attn.out.weight", {n, n}, true, randomValues(nn, 0.02f));
        w.tensor(p + "attn.out.bias", {n}, false, filled(n, 0));
    }

    // Decoder: one-hot embeddings for the script's tokens, everything else zero.
    std::vector<float> embedding(std::size_t(n) * kVocab, 0.0f);
    for (const auto &[token, d] : dimension)
        embedding[std::size_t(token) * n + std::size_t(d)] = kEmbedding;
    w.tensor("decoder.positional_embedding", {n, kTextCtx}, false, filled(std::size_t(n) * kTextCtx, 0));
    w.tensor("decoder.token_embedding.weight", {n, kVocab}, true, embedding);
    w.tensor("decoder.ln.weight", {n}, false, filled(n, 1));
    w.tensor("decoder.ln.bias", {n}, false, filled(n, 0));
    for (int l = 0; l < dims.layers; ++l) {
        const std::string p = "decoder.blocks." + std::to_string(l) + ".";
        std::vector<float> up(n4, 0.0f), down(n4, 0.0f);
        if (l == 0) {
            // Hidden unit h reads the dimension of steps[h].from and writes that of steps[h].to.
            for (std::size_t h = 0; h < steps.size(); ++h) {
                up[h * std::size_t(n) + std::size_t(dimension[steps[h].from])] = 1.0f;
                down[std::size_t(dimension[steps[h].to]) * std::size_t(4 * n) + h] = steps[h].weight;
            }
        }
        w.tensor(p + "mlp_ln.weight", {n}, false, filled(n, 1));
        w.tensor(p + "mlp_ln.bias", {n}, false, filled(n, 0));
        w.tensor(p + "mlp.0.weight", {n, 4 * n}, true, up);
        w.tensor(p + "mlp.0.bias", {4 * n}, false, filled(4 * n, 0));
        w.tensor(p + "mlp.2.weight", {4 * n, n}, true, down);
        w.tensor(p + "mlp.2.bias", {n}, false, filled(n, 0));
        for (const std::string kind : {"attn", "cross_attn"}) {
            w.tensor(p + kind + "_ln.weight", {n}, false, filled(n, 1));
            w.tensor(p + kind + "_ln.bias", {n}, false, filled(n, 0));
            w.tensor(p + kind + ".query.weight", {n, n}, true, filled(nn, 0));
            w.tensor(p + kind + ".query.bias", {n}, false, filled(n, 0));
            w.tensor(p + kind + ".key.weight", {n, n}, true, filled(nn, 0));
            w.tensor(p + kind + ".value.weight", {n, n}, true, filled(nn, 0));
            w.tensor(p + kind + ".value.bias", {n}, false, filled(n, 0));
            w.tensor(p + kind + ".out.weight", {n, n}, true, filled(nn, 0));
            w.tensor(p + kind + ".out.bias", {n}, false, filled(n, 0));
        }
    }
    return w.ok() ? 0 : 1;
}
