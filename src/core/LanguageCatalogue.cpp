#include "LanguageCatalogue.h"

#include <algorithm>

namespace quenlith {

const QStringList &engineSupportedCodes()
{
    static const QStringList codes{"uk", "en", "pl", "de", "fr", "ru", "es",
                                   "it", "pt", "nl", "tr", "cs", "bg"};
    return codes;
}

bool isEngineSupportedCode(const QString &code)
{
    return engineSupportedCodes().contains(code);
}

QString unsupportedLanguageMessage(const QString &code)
{
    return QStringLiteral("Unsupported language: %1. Supported: %2")
        .arg(code, engineSupportedCodes().join(QStringLiteral(", ")));
}

const QList<Language> &supportedLanguages()
{
    static const QList<Language> catalogue = [] {
        struct Row { const char *iso, *name, *native, *country, *flag; };
        static const Row rows[] = {
            {"uk", "Ukrainian", "Українська", "Ukraine", "🇺🇦"},
            {"en", "English", "English", "United Kingdom", "🇬🇧"},
            {"pl", "Polish", "Polski", "Poland", "🇵🇱"},
            {"de", "German", "Deutsch", "Germany", "🇩🇪"},
            {"fr", "French", "Français", "France", "🇫🇷"},
            {"ru", "Russian", "Русский", "Russia", "🇷🇺"},
            {"es", "Spanish", "Español", "Spain", "🇪🇸"},
            {"it", "Italian", "Italiano", "Italy", "🇮🇹"},
            {"pt", "Portuguese", "Português", "Portugal", "🇵🇹"},
            {"nl", "Dutch", "Nederlands", "Netherlands", "🇳🇱"},
            {"ja", "Japanese", "日本語", "Japan", "🇯🇵"},
            {"zh", "Chinese", "中文", "China", "🇨🇳"},
            {"ko", "Korean", "한국어", "South Korea", "🇰🇷"},
            {"ar", "Arabic", "العربية", "Saudi Arabia", "🇸🇦"},
            {"tr", "Turkish", "Türkçe", "Turkey", "🇹🇷"},
            {"sv", "Swedish", "Svenska", "Sweden", "🇸🇪"},
            {"no", "Norwegian", "Norsk", "Norway", "🇳🇴"},
            {"da", "Danish", "Dansk", "Denmark", "🇩🇰"},
            {"fi", "Finnish", "Suomi", "Finland", "🇫🇮"},
            {"el", "Greek", "Ελληνικά", "Greece", "🇬🇷"},
            {"cs", "Czech", "Čeština", "Czech Republic", "🇨🇿"},
            {"hu", "Hungarian", "Magyar", "Hungary", "🇭🇺"},
            {"ro", "Romanian", "Română", "Romania", "🇷🇴"},
            {"bg", "Bulgarian", "Български", "Bulgaria", "🇧🇬"},
            {"hr", "Croatian", "Hrvatski", "Croatia", "🇭🇷"},
            {"sr", "Serbian", "Српски", "Serbia", "🇷🇸"},
            {"sk", "Slovak", "Slovenčina", "Slovakia", "🇸🇰"},
            {"sl", "Slovenian", "Slovenščina", "Slovenia", "🇸🇮"},
            {"he", "Hebrew", "עברית", "Israel", "🇮🇱"},
            {"hi", "Hindi", "हिन्दी", "India", "🇮🇳"},
            {"th", "Thai", "ไทย", "Thailand", "🇹🇭"},
            {"vi", "Vietnamese", "Tiếng Việt", "Vietnam", "🇻🇳"},
            {"id", "Indonesian", "Bahasa Indonesia", "Indonesia", "🇮🇩"},
            {"ms", "Malay", "Bahasa Melayu", "Malaysia", "🇲🇾"},
        };
        QList<Language> list;
        for (const Row &row : rows) {
            const QString country = QString::fromUtf8(row.country);
            list.append({QString::fromUtf8(row.name), QString::fromUtf8(row.native), country,
                         country, QString::fromUtf8(row.flag), QString::fromUtf8(row.iso)});
        }
        return list;
    }();
    return catalogue;
}

QList<Language> getEngineSupportedLanguages()
{
    QList<Language> result;
    for (const Language &language : supportedLanguages())
        if (isEngineSupportedCode(language.isoCode))
            result.append(language);
    return result;
}

std::optional<Language> getLanguageByIsoCode(const QString &code)
{
    for (const Language &language : getEngineSupportedLanguages())
        if (language.isoCode == code)
            return language;
    return std::nullopt;
}

QList<Language> getSortedLanguages()
{
    QList<Language> result = getEngineSupportedLanguages();
    // QString's operator< compares UTF-16 code units, which is the plain-text order wanted.
    std::sort(result.begin(), result.end(),
              [](const Language &a, const Language &b) { return a.name < b.name; });
    return result;
}

QString languageNameOrEnglish(const QString &code)
{
    const auto language = getLanguageByIsoCode(code);
    return language ? language->name : QStringLiteral("English");
}

} // namespace quenlith
