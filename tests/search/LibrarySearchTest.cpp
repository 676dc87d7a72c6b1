// The library's search over the text of the stored transcripts: found by
// their words, kept up to date with them, and made again from them when its
// index is gone or damaged.
#include "core/FileKey.h"
#include "services/records/Records.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "services/search/LibrarySearch.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlith;
using quenlith::test::writeAll;

namespace {

QString transcript(const QStringList &lines)
{
    QString body;
    for (int i = 0; i < lines.size(); ++i)
        body += QStringLiteral("[00:00:%1] %2\n").arg(i * 4, 2, 10, QLatin1Char('0')).arg(lines.at(i));
    return QStringLiteral("File Name:    lesson.mp4\nTimestamp:    2025-03-07 09:05\n\n") + body;
}

const QString kFirst = QStringLiteral("/courses/one.mp4");
const QString kSecond = QStringLiteral("/courses/two.mp4");
const QString kThird = QStringLiteral("/courses/Week 2/three.mp4");
const QString kFourth = QStringLiteral("/courses/Week 2/four.mp4");

} // namespace

class LibrarySearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<Records> _records;

    QString indexFile() const { return _dir.filePath(QStringLiteral("cache/search/transcripts.sqlite")); }

    // A search started over the records; returns how many transcripts it
    // indexed to be up to date.
    int start(LibrarySearch &search)
    {
        QSignalSpy upToDate(&search, &LibrarySearch::upToDate);
        search.start();
        if (!upToDate.wait(10000))
            return -1;
        return upToDate.first().first().toInt();
    }

    QSet<QString> find(LibrarySearch &search, const QString &query)
    {
        QSignalSpy found(&search, &LibrarySearch::found);
        search.find(query);
        if (!found.wait(5000))
            return {QStringLiteral("<no answer>")};
        if (found.last().first().toString() != query)
            return {QStringLiteral("<answer to another query>")};
        return found.last().at(1).value<QSet<QString>>();
    }

    static QSet<QString> keys(const QStringList &paths)
    {
        QSet<QString> all;
        for (const QString &path : paths)
            all.insert(getFileKey(path));
        return all;
    }

private slots:
    void init()
    {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(_dir.filePath(QStringLiteral("records")));
        _records = std::make_unique<Records>(_dir.filePath(QStringLiteral("records")));
        _records->open({RecordKind::Transcripts});
        TranscriptRecords &transcripts = _records->transcripts();
        transcripts.put(kFirst, transcript({QStringLiteral("Welcome to the course."),
                                            QStringLiteral("Today we look at gradients.")}));
        transcripts.put(kSecond, transcript({QStringLiteral("Café au lait and a croissant."),
                                             QStringLiteral("Ёлки растут в лесу.")}));
        transcripts.put(kThird, transcript({QStringLiteral("A short pause."),
                                            QStringLiteral("The photosynthesis of green leaves."),
                                            QStringLiteral("Gradient descent, again.")}));
        // The bookkeeping of a chunked run lives in the same store: not a transcript.
        transcripts.appendTempSegments(kFirst, QStringLiteral("[00:00:00] photosynthesis in progress\n"));
    }

    void cleanup() { _records.reset(); }

    void findsTheTranscriptsThatHoldEveryWord_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a word of the third only") << "photosynthesis" << QStringList{kThird};
        QTest::newRow("the start of a word") << "photosyn" << QStringList{kThird};
        QTest::newRow("case and accents ignored") << "CAFE" << QStringList{kSecond};
        QTest::newRow("Cyrillic е finds Ё") << "елки" << QStringList{kSecond};
        QTest::newRow("two transcripts") << "gradient" << QStringList{kFirst, kThird};
        QTest::newRow("every word must be there") << "gradient descent" << QStringList{kThird};
        QTest::newRow("words in any order") << "descent gradient" << QStringList{kThird};
        QTest::newRow("quotes and brackets are not operators") << "\"green\" (leaves*" << QStringList{kThird};
        QTest::newRow("the header is not text") << "lesson" << QStringList{};
        QTest::newRow("time markers are not text") << "00:04" << QStringList{};
        QTest::newRow("too short to search text") << "ca" << QStringList{};
        QTest::newRow("nothing") << "xylophone" << QStringList{};
    }
    void findsTheTranscriptsThatHoldEveryWord()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
        QCOMPARE(start(search), 3);
        QCOMPARE(find(search, query), keys(expected));
    }

    void followsTheTranscriptsAsTheyAreStored()
    {
        LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
        QCOMPARE(start(search), 3);
        QSignalSpy upToDate(&search, &LibrarySearch::upToDate);
        const auto stored = [&](const QString &path, const QString &line) {
            upToDate.clear();
            _records->transcripts().put(path, transcript({line}));
            return upToDate.wait(5000) ? upToDate.first().first().toInt() : -1;
        };
        // An edit replaces a word; a new transcript arrives.
        QCOMPARE(stored(kThird, QStringLiteral("The chlorophyll of green leaves.")), 1);
        const QString fourth = QStringLiteral("/courses/four.mp4");
        QCOMPARE(stored(fourth, QStringLiteral("More about chlorophyll.")), 1);
        QCOMPARE(find(search, QStringLiteral("photosynthesis")), QSet<QString>());
        QCOMPARE(find(search, QStringLiteral("chlorophyll")), keys({kThird, fourth}));
        // The transcript indexed last is replaced: its old words go with it.
        QCOMPARE(stored(fourth, QStringLiteral("Stomata open at dawn.")), 1);
        QCOMPARE(find(search, QStringLiteral("chlorophyll")), keys({kThird}));
        QCOMPARE(find(search, QStringLiteral("stomata")), keys({fourth}));

        // Edited again and again, it leaves more old words behind than there
        // are transcripts: the index is made again, and finds as before.
        int taken = 1;
        for (int edit = 0; taken == 1 && edit < 400; ++edit)
            taken = stored(fourth, QStringLiteral("Edit %1 about xylem.").arg(edit));
        QCOMPARE(taken, 5); // the edit, then all four transcripts again
        QCOMPARE(find(search, QStringLiteral("xylem")), keys({fourth}));
        QCOMPARE(find(search, QStringLiteral("stomata")), QSet<QString>());
        QCOMPARE(find(search, QStringLiteral("chlorophyll")), keys({kThird}));
    }

    void findsTheNamesGivenToSpeakers()
    {
        SpeakerRecords &speakers = _records->speakers();
        auto search = std::make_unique<LibrarySearch>(_records->transcripts(), speakers, indexFile());
        QCOMPARE(start(*search), 3);
        QSignalSpy upToDate(search.get(), &LibrarySearch::upToDate);
        const auto named = [&](const QHash<int, QString> &names) {
            upToDate.clear();
            speakers.setNames(kFirst, names);
            return upToDate.wait(5000) ? upToDate.first().first().toInt() : -1;
        };
        QCOMPARE(named({{0, QStringLiteral("Dr. Ivanova")}}), 1);
        QCOMPARE(find(*search, QStringLiteral("ivanova")), keys({kFirst}));
        QCOMPARE(find(*search, QStringLiteral("ivanova gradients")), keys({kFirst})); // a name and the text
        QCOMPARE(find(*search, QStringLiteral("gradient")), keys({kFirst, kThird}));
        // Renamed: the old name is no longer found.
        QCOMPARE(named({{0, QStringLiteral("Dr. Ivanova")}, {1, QStringLiteral("Pyotr Sokolov")}}), 1);
        QCOMPARE(named({{0, QStringLiteral("Anna Ivanova")}, {1, QStringLiteral("Pyotr Sokolov")}}), 1);
        QCOMPARE(find(*search, QStringLiteral("sokolov")), keys({kFirst}));
        QCOMPARE(find(*search, QStringLiteral("dr. ivanova")), QSet<QString>());
        QCOMPARE(find(*search, QStringLiteral("anna")), keys({kFirst}));
        // Known after a restart; names given while it was not running are taken in.
        search.reset();
        speakers.setNames(kSecond, {{0, QStringLiteral("Marguerite")}});
        search = std::make_unique<LibrarySearch>(_records->transcripts(), speakers, indexFile());
        QCOMPARE(start(*search), 1);
        QCOMPARE(find(*search, QStringLiteral("marguerite")), keys({kSecond}));
        QCOMPARE(find(*search, QStringLiteral("sokolov")), keys({kFirst}));
        // Names taken back: the transcript is found by its text only.
        QSignalSpy again(search.get(), &LibrarySearch::upToDate);
        speakers.setNames(kFirst, {});
        QVERIFY(again.wait(5000));
        QCOMPARE(find(*search, QStringLiteral("sokolov")), QSet<QString>());
        QCOMPARE(find(*search, QStringLiteral("welcome")), keys({kFirst}));
    }

    void survivesARestartAndIsMadeAgainWhenDeletedOrDamaged()
    {
        {
            LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
            QCOMPARE(start(search), 3);
        }
        {
            // Nothing changed: nothing to index again, and the words are there at once.
            LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
            QCOMPARE(start(search), 0);
            QCOMPARE(find(search, QStringLiteral("croissant")), keys({kSecond}));
        }
        // A transcript changed while the search was not running (the command line).
        _records->transcripts().put(kSecond, transcript({QStringLiteral("Tea and toast.")}));
        {
            LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
            QCOMPARE(start(search), 1);
            QCOMPARE(find(search, QStringLiteral("croissant")), QSet<QString>());
            QCOMPARE(find(search, QStringLiteral("toast")), keys({kSecond}));
        }
        QVERIFY(QFile::remove(indexFile()));
        {
            LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
            QCOMPARE(start(search), 3);
            QCOMPARE(find(search, QStringLiteral("toast")), keys({kSecond}));
        }
        // Damaged: its first pages overwritten.
        {
            QFile file(indexFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(8192, '\x5a'));
        }
        {
            LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
            QCOMPARE(start(search), 3);
            QCOMPARE(find(search, QStringLiteral("gradient")), keys({kFirst, kThird}));
        }
    }

    // Letters that a general word splitter cuts a word at, operators, a NUL
    // and a flood of words: each is answered, and the index is neither made
    // again nor given up.
    void anyQueryIsAnsweredWithoutTouchingTheIndex_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QString glaze = QStringLiteral("gla") + QChar(0x19B0) + QStringLiteral("ze");
        QTest::newRow("New Tai Lue vowel sign inside a word") << glaze << QStringList{kFourth};
        QTest::newRow("its last sign") << QStringLiteral("ab") + QChar(0x19C9) + QStringLiteral("cd") << QStringList{};
        QTest::newRow("Vedic signs") << QStringLiteral("om") + QChar(0x1CF2) + QChar(0x1CF3) + QStringLiteral("ni")
                                     << QStringList{};
        QTest::newRow("an arrow") << QStringLiteral("gradient --> descent") << QStringList{kThird};
        QTest::newRow("a NUL") << QStringLiteral("grad") + QChar(0) + QStringLiteral("ient") << QStringList{};
        QTest::newRow("operators as words") << QStringLiteral("NEAR(gradient AND descent) OR NOT") << QStringList{};
        QStringList many;
        for (int i = 0; i < 10000; ++i)
            many << QStringLiteral("word%1").arg(i);
        QTest::newRow("10,000 words") << many.join(QLatin1Char(' ')) << QStringList{};
    }
    void anyQueryIsAnsweredWithoutTouchingTheIndex()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        _records->transcripts().put(kFourth, transcript({QStringLiteral("A gla") + QChar(0x19B0) +
                                                         QStringLiteral("ze of ochre.")}));
        LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
        QCOMPARE(start(search), 4);
        QSignalSpy madeAgain(&search, &LibrarySearch::upToDate);
        QSignalSpy givenUp(&search, &LibrarySearch::availabilityChanged);
        QCOMPARE(find(search, query), keys(expected));
        QTest::qWait(200); // a rebuild would have started by now
        QCOMPARE(madeAgain.count(), 0);
        QCOMPARE(givenUp.count(), 0);
        QVERIFY(search.isAvailable());
        QCOMPARE(find(search, QStringLiteral("photosynthesis")), keys({kThird}));
    }

    void findsNothingInTheTextWhenNoIndexCanBeKept()
    {
        // A file where the index's folder should be: nothing can be made there.
        QDir().mkpath(_dir.filePath(QStringLiteral("cache")));
        writeAll(_dir.filePath(QStringLiteral("cache/search")), "not a folder");
        LibrarySearch search(_records->transcripts(), _records->speakers(), indexFile());
        search.start();
        QTRY_VERIFY_WITH_TIMEOUT(!search.isAvailable(), 5000);
        QCOMPARE(search.unavailable(), LibrarySearch::Unavailable::IndexCannotBeKept);
        QCOMPARE(find(search, QStringLiteral("gradient")), QSet<QString>());
        // Storing transcripts goes on as before.
        _records->transcripts().put(kFirst, transcript({QStringLiteral("Still stored.")}));
        QVERIFY(_records->transcripts().get(kFirst)->contains(QStringLiteral("Still stored.")));
    }
};

QTEST_GUILESS_MAIN(LibrarySearchTest)
#include "LibrarySearchTest.moc"
