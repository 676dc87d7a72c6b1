// quenlith-cli transcribe through real FFmpeg and the real whisper.cpp worker.
#include "core/FileKey.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quenlith;
using namespace quenlith::test;

namespace {

// Where the first tensor of a whisper.cpp model file begins: after its
// header, mel filters and vocabulary.
qint64 firstTensorOffset(const QString &model)
{
    QFile file(model);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    file.seek(4 + 11 * 4);
    qint32 mels = 0, ffts = 0, words = 0;
    in >> mels >> ffts;
    file.seek(file.pos() + qint64(mels) * ffts * 4);
    in >> words;
    for (qint32 i = 0; i < words; ++i) {
        quint32 length = 0;
        in >> length;
        file.seek(file.pos() + length);
    }
    return file.pos();
}

class TranscribeCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTinyModel(home.path());
        environment.insert("HOME", home.path());
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("XDG_CACHE_HOME");
        environment.remove("XDG_DATA_HOME");
        environment.remove("XDG_CONFIG_HOME");
    }

    QMap<QString, QString> dump(const QString &store)
    {
        const CliResult result = runCli({"store", "dump", home.path() + "/Documents/" + store + ".qstore"}, environment);
        QMap<QString, QString> records;
        for (const QString &line : result.out.split('\n', Qt::SkipEmptyParts)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            records[object["key"].toString()] = object["value"].toString();
        }
        return records;
    }

    QStringList temporaryFiles() const
    {
        return QDir(home.path() + QStringLiteral("/.cache/quenlith/tmp")).entryList(QDir::Files);
    }

    QTemporaryDir home;
    QTemporaryDir media;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(TranscribeCli, TranscribesAVideoInAFolderWithSpacesAndCyrillicLetters)
{
    const QString video = media.path() + QString::fromUtf8("/Мої уроки/part one/lesson 1.mp4");
    ASSERT_TRUE(makeMedia(speechWav("Hello, this is a short lesson about transcription."), video, true));

    const CliResult result = runCli({"transcribe", "--model", "tiny", video}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("[1/1] lesson 1.mp4 ... completed"));

    const QString key = getFileKey(video);
    const QStringList lines = dump("transcriptions").value(key).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "File Name:    lesson 1.mp4");
    EXPECT_TRUE(QRegularExpression("^Timestamp:    \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(lines[1]).hasMatch());
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "[00:00:00] " + kScriptText);

    const auto metadata = dump("file_metadata");
    EXPECT_EQ(metadata.value(key + "_language"), "en");
    EXPECT_TRUE(metadata.value(key + "_duration").contains('.'));
    const QString autoSave = media.path() + QString::fromUtf8("/Мої уроки/part one/lesson 1_quenlith/transcript.txt");
    EXPECT_EQ(readAll(autoSave), ("[00:00:00] " + kScriptText + "\n").toUtf8());
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
}

// Greedy decoding in the real engine, and a pause skipped: the sentence after
// it keeps its time in the recording.
TEST_F(TranscribeCli, FastDecodingAndASkippedPause)
{
    const QString audio = media.path() + "/paused.mp3";
    ASSERT_TRUE(makeMedia(speechWav("A lesson that goes on after a long pause."), audio, false, 12.0));
    const CliResult result = runCli({"transcribe", "--model", "tiny", "--fast", audio}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.right(2000).toStdString();
    EXPECT_TRUE(result.err.contains("⏩ Skipped 0:12 of silence in 1 stretches")) << result.err.right(3000).toStdString();
    // The speech starts 12 s in (its pad starts 11.6 s in).
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(audio)).contains("[00:00:12] " + kScriptText))
        << dump("transcriptions").value(getFileKey(audio)).toStdString();
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
}

// A small model the app checked gets a q8_0 copy made by whisper.cpp's
// quantizer; the next run loads the copy, and a damaged copy is made again.
// What the engine loads is the file its model link leads to.
TEST_F(TranscribeCli, ACheckedSmallModelGetsACompactCopyUsedFromTheNextRun)
{
    const QString folder = home.path() + "/.local/share/Quenlith/whisper_models";
    const QString model = folder + "/ggml-small.bin";
    ASSERT_TRUE(QFile::link(testModel("small-shape"), model));
    QFile mark(model + ".sha1"); // as a checked download leaves it
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write("checked");
    mark.close();
    const QString audio = media.path() + "/lesson.wav";
    ASSERT_TRUE(QFile::copy(speechWav("A short lesson."), audio));
    const QString f16 = QFileInfo(model).canonicalFilePath();
    const QString copyPath = folder + "/ggml-small-q8_0.bin";
    const auto loaded = [&] {
        return QFileInfo(home.path() + "/.local/share/Quenlith/engine/ggml-small.bin").canonicalFilePath().toStdString();
    };
    const auto sizeMark = [&] { return readAll(copyPath + ".size").toLongLong(); };
    const auto hashOf = [](const QString &path) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex().toStdString() : std::string();
    };

    // The first run loads the f16 model and leaves the copy, marked with its size.
    const CliResult first = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(first.exitCode, 0) << first.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), f16.toStdString());
    const QFileInfo copy(copyPath);
    ASSERT_TRUE(copy.isFile());
    EXPECT_LT(copy.size(), QFileInfo(model).size() * 6 / 10); // about half the f16 file
    EXPECT_EQ(sizeMark(), copy.size());
    const qint64 madeSize = copy.size();
    const std::string made = hashOf(copyPath); // the quantizer makes the same bytes from the same model
    const qint64 madeAt = QFileInfo(copyPath).lastModified().toMSecsSinceEpoch();

    // The next run loads the copy, and leaves it as it was.
    const CliResult second = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(second.exitCode, 0) << second.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), copy.canonicalFilePath().toStdString());
    EXPECT_EQ(QFileInfo(copyPath).lastModified().toMSecsSinceEpoch(), madeAt);
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(audio)).contains(kScriptText));

    // Damaged at its full size, the copy fails to load: the f16 model is
    // loaded instead, and the copy is made again.
    {
        QFile overwritten(copyPath);
        ASSERT_TRUE(overwritten.open(QIODevice::ReadWrite));
        overwritten.write(QByteArray(64, '\0'));
    }
    ASSERT_NE(hashOf(copyPath), made);
    const CliResult broken = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(broken.exitCode, 0) << broken.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), f16.toStdString());
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(audio)).contains(kScriptText));
    EXPECT_EQ(hashOf(copyPath), made) << "the copy was not made again";
    EXPECT_EQ(sizeMark(), madeSize);

    // Damaged where the first tensor says how many dimensions it has, the
    // copy brings the worker down as it loads: it is thrown away, the f16
    // model transcribes, and the copy is made again.
    {
        QFile overwritten(copyPath);
        ASSERT_TRUE(overwritten.open(QIODevice::ReadWrite));
        ASSERT_TRUE(overwritten.seek(firstTensorOffset(copyPath)));
        overwritten.write(QByteArray(4, '\x7f'));
    }
    ASSERT_NE(hashOf(copyPath), made);
    const CliResult crashing = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(crashing.exitCode, 0) << crashing.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), f16.toStdString());
    EXPECT_EQ(hashOf(copyPath), made) << "the copy was not made again";
    const CliResult after = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(after.exitCode, 0) << after.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), copy.canonicalFilePath().toStdString());

    // Cut short, the copy is not loaded but made again.
    QFile damaged(copyPath);
    ASSERT_TRUE(damaged.resize(madeSize / 2));
    const CliResult third = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(third.exitCode, 0) << third.err.right(3000).toStdString();
    EXPECT_EQ(loaded(), f16.toStdString());
    EXPECT_EQ(QFileInfo(copyPath).size(), madeSize);
    EXPECT_EQ(hashOf(copyPath), made) << "the copy was not made again";
}

// Two programs making the same compact copy at once (each with records of
// its own, one model folder): each makes it in a file of its own, and what
// each says it made, and the mark, is the copy's real size.
TEST_F(TranscribeCli, TwoProgramsMakingTheSameCompactCopyAgreeOnItsSize)
{
    const QString folder = home.path() + "/.local/share/Quenlith/whisper_models";
    const QString model = folder + "/ggml-small.bin";
    ASSERT_TRUE(QFile::link(testModel("small-shape"), model));
    writeAll(model + ".sha1", "checked");
    const QString audio = media.path() + "/lesson.wav";
    ASSERT_TRUE(QFile::copy(speechWav("A short lesson."), audio));

    QList<std::shared_ptr<QProcess>> runs;
    for (const char *name : {"one", "two"}) {
        // A documents folder of its own for each, as user-dirs.dirs names it.
        const QString config = media.path() + "/config-" + name;
        QDir().mkpath(config);
        writeAll(config + "/user-dirs.dirs", ("XDG_DOCUMENTS_DIR=\"" + media.path() + "/documents-" + name + "\"\n").toUtf8());
        QProcessEnvironment own = environment;
        own.insert("XDG_CONFIG_HOME", config);
        auto run = std::make_shared<QProcess>();
        run->setProcessEnvironment(own);
        run->start(QCoreApplication::applicationDirPath() + "/quenlith-cli", {"transcribe", "--model", "small", audio});
        runs << run;
    }
    const QFileInfo copy(folder + "/ggml-small-q8_0.bin");
    for (const auto &run : runs) {
        ASSERT_TRUE(run->waitForFinished(300000));
        const QString err = QString::fromUtf8(run->readAllStandardError());
        ASSERT_EQ(run->exitCode(), 0) << err.right(3000).toStdString();
        static const QRegularExpression ready("Compact copy of the small model ready: (\\d+) MB on disk");
        const QRegularExpressionMatch said = ready.match(err);
        ASSERT_TRUE(said.hasMatch()) << err.right(3000).toStdString();
        EXPECT_EQ(said.captured(1).toLongLong(), qRound64(double(QFileInfo(copy.absoluteFilePath()).size()) / 1048576.0));
    }
    EXPECT_EQ(readAll(copy.absoluteFilePath() + ".size").toLongLong(), QFileInfo(copy.absoluteFilePath()).size());
    EXPECT_EQ(QDir(folder).entryList({"*.part*"}, QDir::Files | QDir::Hidden), QStringList());
    // The copy both made loads and transcribes.
    const CliResult next = runCli({"transcribe", "--model", "small", audio}, environment);
    ASSERT_EQ(next.exitCode, 0) << next.err.right(3000).toStdString();
    EXPECT_EQ(QFileInfo(home.path() + "/.local/share/Quenlith/engine/ggml-small.bin").canonicalFilePath().toStdString(),
              copy.canonicalFilePath().toStdString());
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(audio)).contains(kScriptText));
}

// The quantizer writes what whisper.cpp's own writes, and fails out loud
// where that one reported success: a full disk, a source cut short.
TEST_F(TranscribeCli, TheQuantizerMatchesWhisperCppsAndReportsWhatItCannotWrite)
{
    const QString source = testModel("small-shape");
    const QString ours = media.path() + "/ours.bin";
    const QString theirs = media.path() + "/theirs.bin";
    const CliResult made = runProgram("quenlith-quantize", {source, ours, "q8_0"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QProcess whisperCpps;
    whisperCpps.start(WHISPER_QUANTIZE, {source, theirs, "q8_0"});
    ASSERT_TRUE(whisperCpps.waitForFinished(120000));
    ASSERT_EQ(whisperCpps.exitCode(), 0);
    EXPECT_TRUE(readAll(ours) == readAll(theirs)) << "the q8_0 copies differ";

    const QString disk = media.path() + "/small";
    SmallDisk small(disk, 64);
    if (!small.mounted())
        GTEST_SKIP() << small.refusal().toStdString();
    const CliResult full = runProgram("quenlith-quantize", {source, disk + "/copy.bin", "q8_0"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("No space left on device")) << full.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(disk + "/copy.bin"));

    const QString cut = media.path() + "/cut.bin";
    ASSERT_TRUE(QFile::copy(source, cut));
    ASSERT_TRUE(QFile(cut).resize(QFileInfo(source).size() - 1000));
    const CliResult shortSource = runProgram("quenlith-quantize", {cut, media.path() + "/from-cut.bin", "q8_0"});
    EXPECT_EQ(shortSource.exitCode, 1);
    EXPECT_TRUE(shortSource.err.contains("damaged or incomplete")) << shortSource.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(media.path() + "/from-cut.bin"));
}

TEST_F(TranscribeCli, AnUnusableStoredDurationIsNeitherUsedNorReplaced)
{
    const QString audio = media.path() + "/short.mp3";
    ASSERT_TRUE(makeMedia(speechWav("A short recording."), audio, false));
    const QString key = getFileKey(audio) + "_duration";
    ASSERT_EQ(runCli({"store", "put", home.path() + "/Documents/file_metadata.qstore", key, "0.0"}, environment).exitCode, 0);
    // Counted as missing (the file is transcribed without a duration) and never probed again.
    const CliResult result = runCli({"transcribe", "--model", "tiny", audio}, environment);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(dump("file_metadata").value(key), "0.0");
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(audio)).contains(kScriptText));
}

// The test model, asked for timestamps, says four timed sentences per
// 30-second window, the second longer than 80 characters.
TEST_F(TranscribeCli, PreciseTimestampsGiveSeveralTimedLinesPerWindowAndCuesFromThem)
{
    const QString audio = media.path() + "/lesson.mp3";
    ASSERT_TRUE(makeMedia(speechWav("A lesson that goes on after a long pause."), audio, false, 35.0));
    // The pause is recognised as well: the model's timed script spans the whole recording.
    const CliResult result = runCli({"transcribe", "--model", "tiny", "--precise", "--keep-silence", audio}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.right(2000).toStdString();

    static const QRegularExpression marker("^\\[(\\d\\d):(\\d\\d):(\\d\\d)\\] (.+)$");
    QList<int> seconds;
    QStringList texts;
    for (const QString &line : dump("transcriptions").value(getFileKey(audio)).split('\n')) {
        const QRegularExpressionMatch match = marker.match(line);
        if (!match.hasMatch())
            continue;
        seconds << match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
        texts << match.captured(4);
    }
    ASSERT_GE(seconds.size(), 6) << texts.join('\n').toStdString();
    EXPECT_GE(std::count_if(seconds.begin(), seconds.end(), [](int s) { return s < 30; }), 5);
    EXPECT_EQ(texts.first(), kScriptText);
    for (qsizetype i = 1; i < seconds.size(); ++i)
        EXPECT_GT(seconds[i], seconds[i - 1]) << texts.join('\n').toStdString();
    for (const QString &text : texts)
        EXPECT_LE(text.size(), 80) << text.toStdString();

    // A cue per line starts where the engine timed the line, its marker that time rounded.
    const CliResult perLine = runCli({"export", "srt", "--one-cue-per-line", audio}, environment);
    static const QRegularExpression cueStart("^(\\d\\d):(\\d\\d):(\\d\\d),(\\d\\d\\d) --> ",
                                             QRegularExpression::MultilineOption);
    QList<int> starts;
    for (auto match = cueStart.globalMatch(perLine.out); match.hasNext();) {
        const QRegularExpressionMatch cue = match.next();
        const double at = cue.captured(1).toInt() * 3600 + cue.captured(2).toInt() * 60 + cue.captured(3).toInt() +
                          cue.captured(4).toInt() / 1000.0;
        starts << int(std::llround(at));
    }
    EXPECT_EQ(starts, seconds) << perLine.out.toStdString();
    const CliResult readable = runCli({"export", "srt", audio}, environment);
    EXPECT_FALSE(subRipAsWebVtt(readable.out).isEmpty()) << readable.out.toStdString();
}

// Each line keeps when its words were said: in order, inside the line, on
// the recording's time across a skipped pause, and the same on a second run.
TEST_F(TranscribeCli, WordTimesAreKeptInOrderInsideTheirLines)
{
    const QString audio = media.path() + "/paused.mp3";
    ASSERT_TRUE(makeMedia(speechWav("A lesson that goes on after a long pause."), audio, false, 12.0));
    for (const QStringList &timing : {QStringList{}, QStringList{"--precise"}}) {
        SCOPED_TRACE(timing.join(' ').toStdString());
        QJsonArray runs[2];
        for (QJsonArray &segments : runs) {
            const CliResult result = runCli(QStringList{"transcribe", "--model", "tiny"} + timing + QStringList{audio}, environment);
            ASSERT_EQ(result.exitCode, 0) << result.err.right(2000).toStdString();
            const CliResult json = runCli({"export", "json", audio}, environment);
            segments = QJsonDocument::fromJson(json.out.toUtf8()).object()["segments"].toArray();
        }
        ASSERT_FALSE(runs[0].isEmpty());
        EXPECT_EQ(runs[0], runs[1]);
        for (const QJsonValue &value : runs[0]) {
            const QJsonObject segment = value.toObject();
            const QJsonArray words = segment["words"].toArray();
            ASSERT_FALSE(words.isEmpty()) << segment["text"].toString().toStdString();
            QStringList said;
            double previous = segment["start"].toDouble();
            for (const QJsonValue &each : words) {
                const QJsonObject word = each.toObject();
                EXPECT_GE(word["start"].toDouble(), previous);
                EXPECT_LE(word["start"].toDouble(), word["end"].toDouble());
                EXPECT_LE(word["end"].toDouble(), segment["end"].toDouble());
                previous = word["start"].toDouble();
                said << word["text"].toString();
            }
            EXPECT_EQ(said.join(' '), segment["text"].toString().simplified());
        }
        // The speech starts 12 s in, after the skipped pause.
        EXPECT_GE(runs[0][0].toObject()["words"].toArray()[0].toObject()["start"].toDouble(), 11.5);
    }
}

// The words to expect reach the engine before its windows, as much of them
// as the model takes (the engine says what it gave); files that hold none
// are refused by name.
TEST_F(TranscribeCli, WordsToExpectAreGivenToTheEngineOrRefused)
{
    const QString audio = media.path() + "/lesson.mp3";
    ASSERT_TRUE(makeMedia(speechWav("Ultramarine and burnt sienna make a grey."), audio, false));
    const auto given = [](const QString &err) {
        static const QRegularExpression report("📖 Words to expect before each window: (\\d+) tokens");
        QList<int> counts;
        for (auto match = report.globalMatch(err); match.hasNext();)
            counts << match.next().captured(1).toInt();
        return counts;
    };
    const QString terms = media.path() + "/terms.txt";
    writeAll(terms, "Ultramarine, burnt sienna\nGum arabic\n");
    const CliResult withTerms = runCli({"transcribe", "--model", "tiny", "--words", terms, audio}, environment);
    ASSERT_EQ(withTerms.exitCode, 0) << withTerms.err.right(2000).toStdString();
    ASSERT_EQ(given(withTerms.err).size(), 1) << withTerms.err.right(3000).toStdString();
    EXPECT_GT(given(withTerms.err)[0], 4);
    EXPECT_FALSE(withTerms.err.contains("more than the speech model takes"));

    // More than half the model's text context: cut at a word, and said.
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("pigment%1").arg(i);
    const QString long_ = media.path() + "/many.txt";
    writeAll(long_, many.join('\n').toUtf8());
    const CliResult cut = runCli({"transcribe", "--model", "tiny", "--words", long_, audio}, environment);
    ASSERT_EQ(cut.exitCode, 0) << cut.err.right(2000).toStdString();
    ASSERT_EQ(given(cut.err).size(), 1);
    EXPECT_LE(given(cut.err)[0], 448 / 2 - 1);
    static const QRegularExpression cutLine("only these were given: (.*)\n");
    const QString kept = cutLine.match(cut.err).captured(1);
    EXPECT_TRUE(kept.startsWith("pigment0, pigment1, ")) << cut.err.right(3000).toStdString();
    EXPECT_TRUE(QRegularExpression("pigment\\d+,?$").match(kept).hasMatch()) << kept.toStdString(); // a whole word last

    // None given: nothing said, as before.
    const CliResult without = runCli({"transcribe", "--model", "tiny", audio}, environment);
    EXPECT_TRUE(given(without.err).isEmpty());

    struct Refused {
        const char *name;
        QByteArray bytes;
        const char *says;
    };
    for (const Refused &file : {Refused{"empty.txt", " \n\n", "no words to expect in "},
                                Refused{"model.bin", QByteArray("GGML\0\x01\x02\xff", 8), "are not text"}}) {
        const QString path = media.path() + "/" + file.name;
        writeAll(path, file.bytes);
        const CliResult refused = runCli({"transcribe", "--model", "tiny", "--words", path, audio}, environment);
        EXPECT_EQ(refused.exitCode, 64) << file.name;
        EXPECT_TRUE(refused.err.contains(path)) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(file.says)) << refused.err.toStdString();
    }
}

// This model, asked for timestamps, says " Thank you for watching." five
// times over between two other sentences.
TEST_F(TranscribeCli, ARepetitionLoopKeepsOneCopyAndLeavesTheOtherLines)
{
    installTinyModel(home.path(), "loop");
    const QString audio = media.path() + "/silent end.wav";
    ASSERT_TRUE(makeMedia(speechWav("A short recording."), audio, false, 26.0));
    const CliResult result = runCli({"transcribe", "--model", "tiny", "--precise", "--keep-silence", audio}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.right(2000).toStdString();

    const QString body = dump("transcriptions").value(getFileKey(audio)).section("\n\n", 1);
    EXPECT_EQ(body, "[00:00:00] " + kScriptText + "\n[00:00:04] Thank you for watching.\n[00:00:24] That is all for today.\n");
    EXPECT_TRUE(result.err.contains(
        "⚠️ Repetition loop at [00:00:04]: removed 4 repeats of \"Thank you for watching.\", one copy kept"))
        << result.err.right(3000).toStdString();
}

TEST_F(TranscribeCli, EveryMediaFormatTranscribesAndAVideoWithoutAudioFails)
{
    const QString wav = speechWav("Formats are converted to the same audio before recognition.");
    QStringList files;
    for (const char *extension : {"mkv", "mov", "avi", "mp3", "m4a", "wav"}) {
        const QString file = media.path() + "/formats/sample." + extension;
        const bool video = QStringList{"mkv", "mov", "avi"}.contains(extension);
        ASSERT_TRUE(makeMedia(wav, file, video)) << extension;
        files << file;
    }
    const QString silentVideo = media.path() + "/formats/no audio.mp4";
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:d=3", silentVideo}));
    files << silentVideo;

    const CliResult result = runCli(QStringList{"transcribe", "--model", "tiny"} + files, environment);
    EXPECT_EQ(result.exitCode, 1);
    const auto transcripts = dump("transcriptions");
    for (const QString &file : files.mid(0, 6))
        EXPECT_TRUE(transcripts.value(getFileKey(file)).contains(kScriptText)) << file.toStdString();
    EXPECT_FALSE(transcripts.contains(getFileKey(silentVideo)));
    // A failed file's line says why: FFmpeg finds no audio to extract.
    static const QRegularExpression failedLine("^\\[7/7\\] no audio\\.mp4 \\.\\.\\. failed \\(FFmpeg audio extraction failed \\(return code: [^\n]*\\)$",
                                               QRegularExpression::MultilineOption);
    EXPECT_TRUE(failedLine.match(result.out).hasMatch()) << result.out.toStdString();
    // After each file but the last, the time left for the batch at the speed measured so far.
    static const QRegularExpression firstLine("^\\[1/7\\] sample\\.mkv \\.\\.\\. completed, ETA: (\\d+s|\\d+m \\d\\ds)$",
                                              QRegularExpression::MultilineOption);
    EXPECT_TRUE(firstLine.match(result.out).hasMatch()) << result.out.toStdString();
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
}

// One speaker per channel from the command line: a stereo interview gets
// its two speakers in every export, a mono recording says why it has none
// and keeps its transcript, and a choice that is not one is refused first.
TEST_F(TranscribeCli, SpeakersPerChannelReachEveryExport)
{
    const QList<std::pair<Voice, QString>> turns{{Voice::Low, "Good morning, thank you for coming in today."},
                                                 {Voice::High, "Thank you for having me here this morning."},
                                                 {Voice::Low, "Let us talk about the new library building."},
                                                 {Voice::High, "It opens in the spring with a large reading room."}};
    QStringList arguments;
    QString filter;
    for (int i = 0; i < turns.size(); ++i) {
        arguments << "-i" << voice(turns[i].second, turns[i].first);
        const bool left = i % 2 == 0;
        filter += QString("[%1:a]apad=pad_dur=1,pan=stereo|c0=%2*c0|c1=%3*c0[t%1];").arg(i).arg(left ? "1" : "0.05", left ? "0.05" : "1");
    }
    filter += "[t0][t1][t2][t3]concat=n=4:v=0:a=1[out]";
    const QString stereo = media.path() + "/interview.m4a";
    ASSERT_TRUE(ffmpeg(arguments + QStringList{"-filter_complex", filter, "-map", "[out]", stereo}));
    const QString mono = media.path() + "/mono.wav";
    ASSERT_TRUE(makeMedia(speechWav("One voice on one channel."), mono, false));

    const CliResult refused = runCli({"transcribe", "--model", "tiny", "--speakers", "9", stereo}, environment);
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_TRUE(refused.err.contains("unknown --speakers choice: 9")) << refused.err.toStdString();

    const CliResult result = runCli({"transcribe", "--model", "tiny", "--speakers", "channels", stereo, mono}, environment);
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.right(3000).toStdString();
    EXPECT_TRUE(result.out.contains("[1/2] interview.m4a ... completed")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("[2/2] mono.wav ... completed (mono.wav has one channel: One per Channel needs"))
        << result.out.toStdString();
    EXPECT_TRUE(dump("transcriptions").value(getFileKey(mono)).contains(kScriptText));

    const CliResult vtt = runCli({"export", "vtt", "--one-cue-per-line", stereo}, environment);
    ASSERT_EQ(vtt.exitCode, 0) << vtt.err.toStdString();
    const ReadWebVtt player = webVttAsAPlayerReadsIt(vtt.out);
    ASSERT_TRUE(player.read);
    EXPECT_EQ(player.errors, QStringList());
    EXPECT_EQ(player.voices.first(), "Speaker 1") << vtt.out.toStdString();
    EXPECT_TRUE(player.voices.contains("Speaker 2")) << vtt.out.toStdString();
    const CliResult srt = runCli({"export", "srt", "--one-cue-per-line", stereo}, environment);
    EXPECT_TRUE(srt.out.contains("\nSpeaker 1: ") && srt.out.contains("\nSpeaker 2: ")) << srt.out.toStdString();
    const CliResult txt = runCli({"export", "txt", stereo}, environment);
    EXPECT_TRUE(txt.out.startsWith("Speaker 1: ")) << txt.out.toStdString();
    const CliResult json = runCli({"export", "json", stereo}, environment);
    const QJsonArray segments = QJsonDocument::fromJson(json.out.toUtf8()).object()["segments"].toArray();
    ASSERT_FALSE(segments.isEmpty()) << json.out.toStdString();
    EXPECT_EQ(segments.first()["speaker"].toString(), "Speaker 1");
    // The mono recording's exports are as without speakers.
    const CliResult monoSrt = runCli({"export", "srt", mono}, environment);
    EXPECT_FALSE(monoSrt.out.contains("Speaker")) << monoSrt.out.toStdString();
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(", ").toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
