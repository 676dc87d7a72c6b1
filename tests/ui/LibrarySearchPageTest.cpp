// The library's search on the main page: it finds the words of the stored
// transcripts as well as the names, and a file opened from a text match opens
// at that match. Real stores, the real search index and real FFmpeg.
#include "ReviewHarness.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "ui/library/LibrarySearchBar.h"
#include "ui/review/FindBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>

using namespace quenlith;
using namespace quenlith::test;
using namespace quenlith::review;

class LibrarySearchPageTest : public QObject {
    Q_OBJECT

private slots:
    void findsWordsInTheTextAndOpensAtTheFirstMatch()
    {
        ReviewPage p;
        const QStringList names{"one.mp3", "two.mp3", "three.mp3"};
        const QStringList texts{"[00:00:00] Welcome to the course.\n[00:00:04] Gradients today.\n",
                                "[00:00:00] Café au lait.\n[00:00:04] Ёлки растут.\n",
                                "[00:00:00] A short pause.\n[00:00:04] Still nothing.\n"
                                "[00:00:08] The photosynthesis of green leaves, and photosynthesis again.\n"};
        for (int i = 0; i < names.size(); ++i) {
            const QString path = p.root() + "/" + names.at(i);
            makeEncoded(path, 12.6, "libmp3lame");
            p.records.transcripts().put(path, "File Name: " + names.at(i) + "\nTimestamp: 2026-01-15 10:00:00\n\n" +
                                                  texts.at(i));
        }
        p.open();
        p.addFolder(p.root());
        QLineEdit *search = p.pane().searchBar()->field();

        // In the text of the third only, shown on its card with where it was said.
        QTest::keyClicks(search, "PHOTOSYNTH");
        QTRY_COMPARE(p.rows(), QStringList{"three.mp3"});
        const QModelIndex three = p.rowOf("three.mp3");
        QVERIFY2(three.data(Qt::AccessibleDescriptionRole).toString().contains(
                     "Found at 00:08: The photosynthesis of green leaves"),
                 qPrintable(three.data(Qt::AccessibleDescriptionRole).toString()));

        // Opened from there: the transcript at the first match, the find bar filled in.
        p.click(three, FileCardDelegate::Target::Card);
        QTRY_COMPARE(p.page->review().shownFile(), std::optional<QString>(p.root() + "/three.mp3"));
        FindBar &bar = *p.frame().findBar();
        QTRY_VERIFY(bar.isVisible());
        QCOMPARE(bar.field()->text(), QString("PHOTOSYNTH"));
        QCOMPARE(bar.countLabel()->text(), QString("1 of 2"));
        QTRY_COMPARE_WITH_TIMEOUT(p.playback().position(), qint64(8000), 10000);

        // Names still match, accents and Cyrillic are folded, short queries look at names only.
        const struct { QString query; QStringList listed; } searches[] = {
            {"two", {"two.mp3"}}, {"cafe", {"two.mp3"}}, {"елки", {"two.mp3"}}, {"gradient", {"one.mp3"}},
            {"on", {"one.mp3"}}, {"", {"one.mp3", "three.mp3", "two.mp3"}}};
        for (const auto &s : searches) {
            search->setText(s.query);
            QTRY_COMPARE(p.rows(), s.listed);
        }
        // A transcript edited since is found by its new words.
        p.records.transcripts().put(p.root() + "/one.mp3", "File Name: one.mp3\nTimestamp: 2026-01-15 10:00:00\n\n"
                                                             "[00:00:02] Mitochondria are the powerhouse.\n");
        search->setText("mitochondria");
        QTRY_COMPARE(p.rows(), QStringList{"one.mp3"});
        QTRY_VERIFY(p.rowOf("one.mp3").data(Qt::AccessibleDescriptionRole).toString().contains("Found at 00:02"));

        // Cards listed by their names that are then found in their text too
        // grow by the excerpt, each below the one before.
        search->setText("mp3");
        QTRY_COMPARE(p.rows(), (QStringList{"one.mp3", "three.mp3", "two.mp3"}));
        for (const QString &name : names)
            p.records.transcripts().put(p.root() + "/" + name, "File Name: " + name + "\nTimestamp: 2026-01-15\n\n"
                                                                 "[00:00:01] Saved as mp3 for the course.\n");
        QTRY_VERIFY(p.rowOf("two.mp3").data(LibraryModel::HasTextMatchRole).toBool());
        LibraryView &view = *p.pane().view();
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        int bottom = -1;
        for (const QString &name : {"one.mp3", "three.mp3", "two.mp3"}) {
            const QModelIndex row = p.rowOf(name);
            QTRY_COMPARE(view.visualRect(row).height(), view.itemDelegate()->sizeHint(option, row).height());
            QVERIFY(view.visualRect(row).top() > bottom);
            bottom = view.visualRect(row).bottom();
        }
    }

    void findsTheNamesGivenToSpeakersWithALineTheySay()
    {
        ReviewPage p;
        const QString path = p.root() + "/interview.mp3";
        makeEncoded(path, 12.6, "libmp3lame");
        const Segments segments{{0.0, 3.5, "Welcome to the interview.", 0, {}},
                                {4.0, 7.5, "Thank you for having me.", 1, {}}};
        p.records.transcripts().put(path,
                                    "File Name: interview.mp3\nTimestamp: 2026-01-15 10:00:00\n\n"
                                    "[00:00:00] Welcome to the interview.\n[00:00:04] Thank you for having me.\n",
                                    segments);
        p.records.speakers().setNames(path, {{1, "Dr. Ivanova"}});
        p.open();
        p.addFolder(p.root());
        QLineEdit *search = p.pane().searchBar()->field();
        search->setText("ivanova");
        QTRY_COMPARE(p.rows(), QStringList{"interview.mp3"});
        QTRY_VERIFY2(p.rowOf("interview.mp3").data(Qt::AccessibleDescriptionRole).toString().contains(
                         "Found at 00:04: Dr. Ivanova: Thank you"),
                     qPrintable(p.rowOf("interview.mp3").data(Qt::AccessibleDescriptionRole).toString()));
        // Renamed while the search is shown: found by the new name only, and
        // a card found by its text says the new name.
        p.records.speakers().setNames(path, {{1, "Anna Petrova"}});
        QTRY_COMPARE(p.rows(), QStringList{});
        search->setText("petrova");
        QTRY_COMPARE(p.rows(), QStringList{"interview.mp3"});
        search->setText("having");
        QTRY_VERIFY(p.rowOf("interview.mp3").data(Qt::AccessibleDescriptionRole).toString().contains(
            "Found at 00:04: Anna Petrova: Thank you"));
        p.records.speakers().setNames(path, {{1, "Anna Ivanova-Petrova"}});
        QTRY_VERIFY(p.rowOf("interview.mp3").data(Qt::AccessibleDescriptionRole).toString().contains(
            "Found at 00:04: Anna Ivanova-Petrova: Thank you"));
    }
};

QTEST_MAIN(LibrarySearchPageTest)
#include "LibrarySearchPageTest.moc"
