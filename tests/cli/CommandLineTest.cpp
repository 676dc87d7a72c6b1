// quenlith-cli's command line: help, argument errors and exit statuses, the
// same for every command.
#include "cli/ExitCodes.h"
#include "core/FileKey.h"
#include "store/RecordStore.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quenlith;
using namespace quenlith::test;
namespace exitcode = quenlith::cli::exitcode;

namespace {

const QString kUnsupported = "Unsupported language: ja. Supported: uk, en, pl, de, fr, ru, es, it, pt, nl, tr, cs, bg";

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.insert("HOME", home.path());
        environment.remove("XDG_DATA_HOME");
        environment.remove("XDG_CONFIG_HOME");
        media = home.filePath("talk.mp4");
        writeAll(media, "not really a video");
    }
    CliResult run(const QStringList &arguments) { return runCli(arguments, environment); }
    QString documents() const { return home.path() + "/Documents"; }

    QTemporaryDir home;
    QString media;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(CommandLine, HelpGoesToStandardOutputWithEveryCommandAndExitStatus)
{
    for (const QStringList &arguments : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"help"}}) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, exitcode::kSuccess) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        for (const char *command : {"transcribe", "resume", "export", "summarize", "translate", "store"})
            EXPECT_TRUE(result.out.contains(QString("quenlith-cli ") + command)) << command;
        for (const exitcode::Meaning &meaning : exitcode::kExitCodes)
            EXPECT_TRUE(result.out.contains(QString("%1  %2").arg(meaning.code, 2).arg(meaning.text))) << meaning.text;
    }
    for (const QStringList &arguments : {QStringList{"help", "translate"}, QStringList{"translate", "--help"},
                                         QStringList{"translate", media, "-h"}}) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, exitcode::kSuccess) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.out.startsWith("usage: quenlith-cli translate --language CODE FILE\n")) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains("Exit status:"));
        EXPECT_TRUE(result.err.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(documents())); // help opens no store
}

struct Refusal {
    const char *name;
    QStringList arguments; // "MEDIA" stands for an existing media file
    int exitCode;
    QString message;       // a line of standard error
};

void PrintTo(const Refusal &refusal, std::ostream *stream)
{
    *stream << refusal.name;
}

class Refusals : public CommandLine, public ::testing::WithParamInterface<Refusal> {};

// Nothing is opened, prepared or downloaded for a command line that is wrong
// or names a file that is not there, and only standard error says why.
TEST_P(Refusals, AreReportedOnStandardErrorWithTheSameStatusInEveryCommand)
{
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings("MEDIA", media);
    const CliResult result = run(arguments);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_TRUE(result.err.split('\n').contains("quenlith-cli: " + GetParam().message)) << result.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(documents()));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/.local/share/Quenlith"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"no_command", {}, exitcode::kUsage, "no command given"},
        Refusal{"unknown_command", {"transcibe", "MEDIA"}, exitcode::kUsage, "no such command: transcibe"},
        Refusal{"help_on_unknown_command", {"help", "frobnicate"}, exitcode::kUsage, "no such command: frobnicate"},
        Refusal{"option_without_value", {"transcribe", "MEDIA", "--model"}, exitcode::kUsage, "option --model needs a value"},
        Refusal{"option_where_a_value_is_due", {"transcribe", "--model", "--language", "en", "MEDIA"}, exitcode::kUsage,
                "option --model needs a value"},
        Refusal{"unknown_option", {"transcribe", "--modle", "tiny", "MEDIA"}, exitcode::kUsage, "unknown option: --modle"},
        Refusal{"unknown_option_in_export", {"export", "txt", "--force", "MEDIA"}, exitcode::kUsage, "unknown option: --force"},
        Refusal{"flag_with_a_value", {"export", "srt", "--one-cue-per-line=yes", "MEDIA"}, exitcode::kUsage,
                "option --one-cue-per-line takes no value"},
        Refusal{"cue_layout_for_text", {"export", "txt", "--one-cue-per-line", "MEDIA"}, exitcode::kUsage,
                "--one-cue-per-line is an option of export srt and vtt"},
        Refusal{"unknown_model", {"transcribe", "--model", "huge", "MEDIA"}, exitcode::kUsage, "unknown model: huge"},
        Refusal{"transcribe_in_japanese", {"transcribe", "--language", "ja", "MEDIA"}, exitcode::kUsage, kUnsupported},
        Refusal{"summarize_in_japanese", {"summarize", "MEDIA", "--language", "ja"}, exitcode::kUsage, kUnsupported},
        Refusal{"translate_into_japanese", {"translate", "MEDIA", "--language", "ja"}, exitcode::kUsage, kUnsupported},
        Refusal{"translate_without_language", {"translate", "MEDIA"}, exitcode::kUsage, "translate needs --language CODE"},
        Refusal{"no_file", {"transcribe", "--model", "tiny"}, exitcode::kUsage, "no FILE given"},
        Refusal{"resume_two_files", {"resume", "MEDIA", "MEDIA"}, exitcode::kUsage, "resume takes one FILE, got 2"},
        Refusal{"export_without_file", {"export", "srt"}, exitcode::kUsage, "no FILE given"},
        Refusal{"missing_file", {"transcribe", "MEDIA", "/nowhere/lesson 2.mp4"}, exitcode::kNoInput,
                "no such file: /nowhere/lesson 2.mp4"},
        Refusal{"missing_file_to_resume", {"resume", "/nowhere/long.mp4"}, exitcode::kNoInput,
                "no such file: /nowhere/long.mp4"},
        Refusal{"a_folder", {"transcribe", "/tmp"}, exitcode::kNoInput, "not a file: /tmp"},
        Refusal{"store_without_action", {"store"}, exitcode::kUsage, "store needs an action"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// A file is named after "--" even when it begins with a dash.
TEST_F(CommandLine, AFileThatBeginsWithADashFollowsTheEndOfOptions)
{
    const CliResult result = run({"transcribe", "--", "--model"});
    EXPECT_EQ(result.exitCode, exitcode::kNoInput);
    EXPECT_TRUE(result.err.contains("quenlith-cli: no such file: --model")) << result.err.toStdString();
}

TEST_F(CommandLine, AStoreHeldByTheAppGivesTheSameStatusInEveryCommand)
{
    QDir().mkpath(documents());
    auto transcriptions = RecordStore::open(documents(), "transcriptions");
    transcriptions->put(getFileKey(media), "File Name:    talk.mp4\nTimestamp:    2025-03-07 09:05:03\n\n[00:00:05] Hello\n");
    for (const QStringList &arguments :
         {QStringList{"transcribe", "--model", "tiny", media}, QStringList{"export", "txt", media},
          QStringList{"summarize", media}, QStringList{"store", "dump", documents() + "/transcriptions.qstore"}}) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, exitcode::kStoreInUse) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("quenlith-cli: Store \"transcriptions\" is in use by another Quenlith process"))
            << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("in use"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
