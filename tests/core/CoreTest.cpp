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

TEST(FileKey, IsTheMd5OfThePathBytesAsHeld)
{
    EXPECT_EQ(getFileKey(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(getFileKey("/a/b.mp4"), getFileKey("/a/b.mp4"));
    EXPECT_NE(getFileKey("/a/b.mp4"), getFileKey("/a//b.mp4"));
    const QString key = getFileKey("/уроки/Lesson 1.mp4");
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, key.toLower());
}

struct LookupCase {
    const char *code;
    const char *name; // nullptr: none
};

class LanguageLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LanguageLookup, FindsOnlyEngineSupportedCodesExactly)
{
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
    EXPECT_EQ(languageNameOrEnglish("xx"), "English");
}

TEST(PrivateFolder, IsCreatedForTheUserAloneAndRefusesALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("private");
    ensurePrivateFolder(path);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    chmod(QFile::encodeName(path).constData(), 0755);
    ensurePrivateFolder(path);
    stat(QFile::encodeName(path).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString link = dir.filePath("planted");
    QFile::link(dir.filePath("elsewhere"), link);
    QDir().mkpath(dir.filePath("elsewhere"));
    EXPECT_THROW(ensurePrivateFolder(link), Failure);
}
