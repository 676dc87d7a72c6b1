/*
 * Checks three core pieces. getFileKey must return the MD5 hex of a path's UTF-8 bytes, taken
 * exactly as given. The language catalogue's lookup and its lists must hold exact contents and
 * order. ensurePrivateFolder must leave a folder open to its owner alone and throw Failure for a
 * symbolic link. Each key case pairs a path with a digest computed outside the code, so paths that
 * look the same but differ in bytes must give different keys.
 */
#include "core/Failure.h"
#include "core/FileKey.h"
#include "core/LanguageCatalogue.h"
#include "core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quenlith;

struct KeyCase {
    const char *path; // UTF-8
    const char *md5;  // from `printf '%s' PATH | md5sum`
};

class FileKeys : public ::testing::TestWithParam<KeyCase> {};

// The path is hashed exactly as held: never cleaned, never normalised.
TEST_P(FileKeys, AreTheMd5OfThePathsUtf8Bytes)
{
    EXPECT_EQ(getFileKey(QString::fromUtf8(GetParam().path)), QString::fromLatin1(GetParam().md5)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileKeys,
    ::testing::Values(KeyCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      KeyCase{"/a/b.mp4", "34122fba6f935f7562cdf0ebf131d31b"},
                      KeyCase{"/a//b.mp4", "d5b6e923ef36bbad008ac8871f257b6a"},
                      KeyCase{"/уроки/Lesson 1.mp4", "31646ff359cffcd9849fedb286838276"},
                      KeyCase{"/Мої уроки/Урок 1.mp4", "2a6ddf367d104bad6d86135eac468ae7"},
                      // the same name with "ї" decomposed into "і" and a combining diaeresis
                      KeyCase{"/Мо\xd1\x96\xcc\x88 уроки/Урок 1.mp4", "663ea050a1c81123ed33301bbe5f9d34"}));

struct LookupCase {
    const char *code;
    const char *name; // nullptr: none
};

class LanguageLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LanguageLookup, FindsOnlyEngineSupportedCodesExactly)
{
    // Lookup is exact and case-sensitive: "EN" finds nothing, and neither do codes outside the
    // engine's thirteen, such as sv or ja, nor the empty code.
    const auto language = getLanguageByIsoCode(QString::fromLatin1(GetParam().code));
    if (GetParam().name)
        ASSERT_TRUE(language) << GetParam().code;
    if (GetParam().name)
        EXPECT_EQ(language->name, QString::fromLatin1(GetParam().name));
    else
        EXPECT_FALSE(language) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(Codes, LanguageLookup,
                         ::testing::Values(LookupCase{"uk", "Ukrainian"}, LookupCase{"bg", "Bulgarian"},
                                           LookupCase{"EN", nullptr}, LookupCase{"sv", nullptr},
                                           LookupCase{"ja", nullptr}, LookupCase{"", nullptr}));

TEST(LanguageCatalogue, HoldsThirtyFourEntriesAndThirteenForTheEngine)
{
    // 34 entries in all, of which only the thirteen below are for the engine, in catalogue order;
    // getSortedLanguages gives the same thirteen sorted by name.
    EXPECT_EQ(supportedLanguages().size(), 34);
    QStringList codes;
    for (const Language &language : getEngineSupportedLanguages())
        codes << language.isoCode;
    EXPECT_EQ(codes, QStringList({"uk", "en", "pl", "de", "fr", "ru", "es", "it", "pt", "nl", "tr", "cs", "bg"}));
    QStringList sorted;
    for (const Language &language : getSortedLanguages())
        sorted << language.name;
    EXPECT_EQ(sorted, QStringList({"Bulgarian", "Czech", "Dutch", "English", "French", "German", "Italian", "Polish",
                                   "Portuguese", "Russian", "Spanish", "Turkish", "Ukrainian"}));
    // An unknown code falls back to English.
    EXPECT_EQ(languageNameOrEnglish("xx"), "English");
}

TEST(PrivateFolder, IsCreatedForTheUserAloneAndRefusesALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("private");
    ensurePrivateFolder(path);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the permission bits are compared: 0700 gives read, write and search to the owner and
    // nothing to anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // After loosening the mode to 0755, the next call must set it back to 0700.
    chmod(QFile::encodeName(path).constData(), 0755);
    ensurePrivateFolder(path);
    stat(QFile::encodeName(path).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString link = dir.filePath("planted");
    // The link is made before its target exists; once the target directory exists, the call must
    // still throw Failure.
    QFile::link(dir.filePath("elsewhere"), link);
    QDir().mkpath(dir.filePath("elsewhere"));
    EXPECT_THROW(ensurePrivateFolder(link), Failure);
}
