// The review pane with the real audio player (Qt Multimedia plays without a
// sound device), real FFmpeg and real stores.
#include "ReviewHarness.h"
#include "services/records/TranscriptRecords.h"
#include "ui/review/TranscriptRowDelegate.h"
#include "services/export/TranscriptTexts.h"
#include "services/records/RecordKeys.h"
#include "ui/runs/TranscriptionRun.h"
#include "services/transcription/TranscriptionService.h"
#include "ui/runs/FileContextMenu.h"
#include "ui/runs/FileOpening.h"
#include "ui/review/ReviewPane.h"
#include "ui/review/PlaybackCache.h"
#include "ui/review/PlaybackController.h"
#include "ui/review/AiTabContent.h"
#include "ui/review/FindBar.h"
#include "ui/review/PlayerBar.h"
#include "ui/review/ReviewFrame.h"
#include "ui/review/TranscriptEditing.h"
#include "ui/review/TranscriptFollower.h"
#include "ui/review/TranscriptRowsView.h"
#include "ui/widgets/SuccessMessage.h"
#include "services/records/SpeakerRecords.h"
#include "services/records/TranscriptRecords.h"
#include "core/TranscriptFormat.h"

#include <QJsonArray>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextBrowser>
#include <QToolButton>

using namespace quenlith;
using namespace quenlith::test;
using namespace quenlith::review;

namespace {

const QString kTranscript = QStringLiteral("File Name: %1\n"
                                           "Timestamp: 2026-01-15 10:00:00\n"
                                           "\n"
                                           "[00:00:00] Welcome to the lesson.\n"
                                           "[00:00:04] First, the numbers.\n"
                                           "[00:00:08] Then the fractions.\n");

struct Review : ReviewPage {
    void openFile(const QString &path)
    {
        QCoro::waitFor(page->opening().openFile(path));
        QCOMPARE(page->review().shownFile(), std::optional<QString>(path));
    }
    void storeTranscript(const QString &path)
    {
        stores.find(StoreNames::kTranscriptions)->put(getFileKey(path), kTranscript.arg(QFileInfo(path).fileName()));
    }
    // Presses play and waits until the player holds `path` and plays.
    void playAndWait(const QString &path)
    {
        QTest::mouseClick(bar().playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->playback().loadedFile() == QFileInfo(path).absoluteFilePath(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page->playback().isPlaying(), 10000);
    }
    // A 12-second lesson with its three-line transcript, listed and opened.
    QString openTranscribedLesson(double seconds = 12)
    {
        open();
        const QString lesson = root() + "/lesson.mp3";
        makeEncoded(lesson, seconds, "libmp3lame");
        storeTranscript(lesson);
        addFolder(root());
        openFile(lesson);
        return lesson;
    }
    QAbstractItemModel &rows() { return *frame().rows()->model(); }
    int highlightedRow()
    {
        for (int r = 0; r < rows().rowCount(); ++r)
            if (rows().index(r, 0).data(TranscriptRowsModel::HighlightRole).toBool())
                return r;
        return -1;
    }
    // The rows selected for assistive technology, which is the highlighted one.
    QList<int> selectedRows()
    {
        QList<int> selected;
        for (const QModelIndex &index : frame().rows()->selectionModel()->selectedIndexes())
            selected << index.row();
        return selected;
    }
};

} // namespace

class ReviewPaneTest : public QObject {
    Q_OBJECT

private slots:
    void aFreshlyOpenedLessonShowsItsLengthAndPlaysFromALineClickedBeforePlay()
    {
        Review p;
        const QString lesson = p.openTranscribedLesson(12.6);
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().length() > 11000, 10000); // no Play needed for the length
        QVERIFY(!p.page->playback().isPlaying());
        // The player's length reads as the card's.
        auto *length = p.page->findChild<QLabel *>("playerLength");
        QTRY_COMPARE(length->text(), QString("00:13"));
        QCOMPARE(p.rowOf("lesson.mp3").data(Qt::AccessibleDescriptionRole).toString().left(5), QString("00:13"));
        const QModelIndex second = p.rows().index(1, 0);
        QTest::mouseClick(p.frame().rows()->viewport(), Qt::LeftButton, {}, p.frame().rows()->visualRect(second).center());
        QVERIFY(!p.page->playback().isPlaying()); // a click moves the player; it does not start it
        p.playAndWait(lesson);
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().position() >= 4000, 10000);
        QVERIFY(p.page->playback().position() < 8000); // from the clicked line, not from 0:00
    }

    void theWordBeingSaidIsMarkedAndAClickOnAWordPlaysFromIt()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeEncoded(lesson, 12, "libmp3lame");
        const auto timed = [](double start, const QStringList &words, double step) {
            QList<WordTime> times;
            for (const QString &word : words) {
                times.append({start, start + step, word});
                start += step;
            }
            return times;
        };
        const Segments segments{
            {0.0, 4.0, "Welcome to the lesson.", std::nullopt, timed(0.0, {"Welcome", "to", "the", "lesson."}, 0.9)},
            {4.0, 8.0, "First, the numbers.", std::nullopt, timed(4.0, {"First,", "the", "numbers."}, 1.2)},
            {8.0, 12.0, "Then the fractions.", std::nullopt, timed(8.0, {"Then", "the", "fractions."}, 1.2)}};
        p.records.transcripts().put(lesson, kTranscript.arg("lesson.mp3"), segments);
        p.addFolder(p.root());
        p.openFile(lesson);
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().length() > 11000, 10000);

        // At 3 s the first row's fourth word is being said (from 2.7 s): marked, and said to screen readers.
        p.playback().seek(3000);
        QTRY_COMPARE(p.rows().index(0, 0).data(TranscriptRowsModel::SpokenWordRole).toPoint(), QPoint(15, 7));
        QCOMPARE(p.rows().index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("Saying “lesson.”"));
        QVERIFY(!p.rows().index(1, 0).data(TranscriptRowsModel::SpokenWordRole).isValid());

        // A click on "numbers." plays from when it was said, not from its row's start.
        TranscriptRowsView &view = *p.frame().rows();
        const auto &delegate = *qobject_cast<TranscriptRowDelegate *>(view.itemDelegate());
        const QModelIndex second = p.rows().index(1, 0);
        const QRect rect = view.visualRect(second);
        std::optional<QPoint> onWord;
        for (int y = rect.top(); y < rect.bottom() && !onWord; y += 2)
            for (int x = rect.left(); x < rect.right() && !onWord; x += 2)
                if (delegate.characterAt(rect, second, {x, y}) == 13) // "numbers." starts at 11
                    onWord = QPoint(x, y);
        QVERIFY(onWord);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, *onWord);
        QTRY_COMPARE(p.playback().position(), qint64(6400));
        QCOMPARE(p.highlightedRow(), 1);
        // The time chip still plays from the row.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 20, rect.top() + 20));
        QTRY_COMPARE(p.playback().position(), qint64(4000));
    }

    void aClickOnARowPlaysFromThereAndTheSpokenRowIsHighlighted()
    {
        Review p;
        const QString lesson = p.openTranscribedLesson();
        QCOMPARE(p.frame().shownContent(), QString("rows"));
        QCOMPARE(p.rows().rowCount(), 3);
        QCOMPARE(p.rows().index(2, 0).data().toString(), QString("Then the fractions."));
        QCOMPARE(p.frame().subtitle()->text().contains("Jan 15, 2026"), true);

        p.playAndWait(lesson);
        QTRY_VERIFY(p.page->playback().length() > 11000);
        const QModelIndex third = p.rows().index(2, 0);
        QTest::mouseClick(p.frame().rows()->viewport(), Qt::LeftButton, {}, p.frame().rows()->visualRect(third).center());
        QCOMPARE(p.highlightedRow(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().player()->position() >= 8000, 10000);
        QVERIFY(p.page->playback().isPlaying()); // a click seeks; it neither starts nor stops the player
        QVERIFY(!p.page->review().isFollowing());

        // Once the click's quiet time is over, position reports move the highlight again.
        p.platform.clock->time = p.platform.clock->time.addSecs(3);
        emit p.page->playback().positionReported(4500);
        QCOMPARE(p.highlightedRow(), 1);
        emit p.page->playback().positionReported(4999);
        QCOMPARE(p.highlightedRow(), 1);
        emit p.page->playback().positionReported(8000);
        QCOMPARE(p.highlightedRow(), 2);
        QCOMPARE(p.selectedRows(), QList<int>{2});

        // A screen reader selects a row to play from it, as a click does.
        p.frame().rows()->selectionModel()->select(p.rows().index(0, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(p.highlightedRow(), 0);
        QCOMPARE(p.selectedRows(), QList<int>{0});
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().player()->position() < 4000, 10000);
        // Keyboard and mouse move the current row only; the highlight keeps the selection.
        p.frame().rows()->setFocus();
        QTest::keyClick(p.frame().rows(), Qt::Key_Down);
        QCOMPARE(p.selectedRows(), QList<int>{0});

        QTest::mouseClick(p.bar().playButton(), Qt::LeftButton);
        QTRY_VERIFY(!p.page->playback().isPlaying());

        // Removing the file being played lets go of the player.
        QTest::mouseClick(p.bar().playButton(), Qt::LeftButton);
        QTRY_VERIFY(p.page->playback().isPlaying());
        p.page->contextMenus().removeFromList(lesson);
        QVERIFY(!p.page->playback().isPlaying());
        QTRY_VERIFY(!p.page->playback().player());
    }

    void anEditIsSavedWithItsMarkersAndHeaderAndTheSubtitlesFollowIt()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeKnownFile(p.stores, lesson, 12);
        // As a run stores it: the text and the engine's segments of its lines.
        const Segments engine{{0.35, 3.2, "Welcome to the lesson.", std::nullopt, {}},
                              {4.1, 7.5, "First, the numbers.", std::nullopt, {}},
                              {8.2, 11.0, "Then the fractions.", std::nullopt, {}}};
        p.records.transcripts().put(lesson, kTranscript.arg("lesson.mp3"), engine);
        p.addFolder(p.root());

        p.openFile(lesson);
        QTest::mouseClick(p.frame().timestampsButton(), Qt::LeftButton); // markers hidden in the view
        QVERIFY(!p.page->review().showsTimestamps());
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QPlainTextEdit *editor = p.frame().editorView();
        QCOMPARE(p.frame().shownContent(), QString("editor"));
        QVERIFY2(editor->toPlainText().startsWith("[00:00:00] Welcome"), qPrintable(editor->toPlainText())); // edited with its markers
        QTextCursor cursor = editor->document()->find("numbers");
        cursor.insertText("whole numbers");
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!p.page->review().isEditing());

        const QString saved = *p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(lesson));
        QVERIFY(saved.startsWith("File Name: lesson.mp3\nTimestamp: 2026-01-15 10:00:00\n\n[00:00:00] Welcome"));
        QVERIFY(saved.contains("[00:00:04] First, the whole numbers."));
        // The segments follow the edit: untouched lines keep the engine's
        // times, the edited one its start and its new words.
        const std::optional<Segments> segments = p.records.transcripts().segments(lesson);
        QVERIFY(segments);
        QCOMPARE(segments->at(0), engine[0]);
        QCOMPARE(segments->at(1).text, QString("First, the whole numbers."));
        QCOMPARE(segments->at(1).start, 4.1);
        const QString subtitles = TranscriptTexts(p.records).generateSRT(lesson, QString(), SubRip::CueLayout::onePerLine);
        QVERIFY2(subtitles.contains("00:00:04,100 --> 00:00:08,000\nFirst, the whole numbers."), qPrintable(subtitles));
        QVERIFY2(subtitles.startsWith("1\n00:00:00,350 --> 00:00:03,200\nWelcome to the lesson."), qPrintable(subtitles));
    }

    void thePlayersKeysWorkWhileTheTextIsEdited()
    {
        Review p;
        const QString lesson = p.openTranscribedLesson(12.6);
        QTRY_VERIFY_WITH_TIMEOUT(p.playback().length() > 11000, 10000);
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QPlainTextEdit *editor = p.frame().editorView();
        editor->setFocus();
        const QString before = editor->toPlainText();

        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(p.playback().isPlaying(), 30000);
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        QTRY_VERIFY(!p.playback().isPlaying());

        // Skips of 5 s, kept inside the recording.
        p.playback().seek(1000);
        QTest::keyClick(editor, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(p.playback().position(), qint64(6000));
        QTest::keyClick(editor, Qt::Key_Right, Qt::AltModifier);
        QTest::keyClick(editor, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(p.playback().position(), p.playback().length());
        p.playback().seek(3000);
        QTest::keyClick(editor, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(p.playback().position(), qint64(0));

        // The speed in quarters between 0.5 and 2, shown on its button.
        const struct { Qt::Key key; int presses; double speed; QString shown; } steps[] = {
            {Qt::Key_Up, 1, 1.25, "1.25x"}, {Qt::Key_Up, 5, 2.0, "2.0x"}, {Qt::Key_Down, 2, 1.5, "1.5x"},
            {Qt::Key_Down, 9, 0.5, "0.5x"}};
        for (const auto &step : steps) {
            for (int i = 0; i < step.presses; ++i)
                QTest::keyClick(editor, step.key, Qt::AltModifier);
            QCOMPARE(p.playback().speed(), step.speed);
            QCOMPARE(p.bar().speedButton()->text(), step.shown);
        }
        // None of it reached the text, which is still being edited.
        QCOMPARE(editor->toPlainText(), before);
        QVERIFY(p.page->review().isEditing());
        QVERIFY(p.bar().speedButton()->toolTip().contains("Alt+Up"));
        QCOMPARE(lesson, *p.page->review().shownFile());
    }

    void findIgnoresCaseAndAccentsAndMovesThePlayerToTheMatch()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeEncoded(lesson, 12.6, "libmp3lame");
        p.stores.find(StoreNames::kTranscriptions)
            ->put(getFileKey(lesson), "File Name: lesson.mp3\nTimestamp: 2026-01-15 10:00:00\n\n"
                                      "[00:00:00] Café au lait, CAFE noir.\n"
                                      "[00:00:04] Второй урок: ЕЩЁ раз.\n"
                                      "[00:00:08] The last café.\n");
        p.addFolder(p.root());
        p.openFile(lesson);
        QTRY_VERIFY_WITH_TIMEOUT(p.playback().length() > 11000, 10000);
        FindBar &bar = *p.frame().findBar();
        p.frame().rows()->setFocus();
        QTest::keyClick(p.frame().rows(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar.isVisible());
        QVERIFY(bar.field()->hasFocus());
        QCOMPARE(bar.field()->accessibleName(), QString("Find in transcript"));

        QTest::keyClicks(bar.field(), "cafe");
        QCOMPARE(bar.countLabel()->text(), QString("1 of 3"));
        // Both matches of the first row are painted there, where they are.
        QCOMPARE(p.rows().index(0, 0).data(TranscriptRowsModel::MatchesRole).toList(),
                 QVariantList({QPoint(0, 4), QPoint(14, 4)}));
        const struct { bool back; QString count; qint64 position; } steps[] = {
            {false, "2 of 3", 0}, {false, "3 of 3", 8000}, {false, "1 of 3", 0}, {true, "3 of 3", 8000}};
        for (const auto &step : steps) {
            QTest::keyClick(bar.field(), Qt::Key_Return, step.back ? Qt::ShiftModifier : Qt::NoModifier);
            QCOMPARE(bar.countLabel()->text(), step.count);
            QTRY_COMPARE(p.playback().position(), step.position);
        }
        bar.field()->setText("еще"); // (QTest types ASCII only)
        QCOMPARE(bar.countLabel()->text(), QString("1 of 1"));
        QTRY_COMPARE(p.playback().position(), qint64(4000));
        QTest::keyClicks(bar.field(), "x");
        QCOMPARE(bar.countLabel()->text(), QString("No matches"));

        QTest::keyClick(bar.field(), Qt::Key_Escape);
        QVERIFY(!bar.isVisible());
        QCOMPARE(p.rows().index(0, 0).data(TranscriptRowsModel::MatchesRole).toList(), QVariantList());

        // Over the summary the same bar finds in its text, marked there.
        p.stores.find(StoreNames::kSummaries)->put(RecordKeys::summary(getFileKey(lesson)), "Café, then more café.");
        QTest::mouseClick(p.frame().tab(ReviewTab::Summary), Qt::LeftButton);
        QTRY_COMPARE(p.frame().shownContent(), QString("summary"));
        p.frame().summaryContent()->textView()->setFocus();
        QTest::keyClick(p.frame().summaryContent()->textView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar.isVisible());
        QTest::keyClicks(bar.field(), "CAFE");
        QCOMPARE(bar.countLabel()->text(), QString("1 of 2"));
        QCOMPARE(p.frame().summaryContent()->textView()->extraSelections().size(), 2);
        QVERIFY(!bar.replaceButton()->isVisible()); // replacing is for the text being edited
    }

    void replaceInTheEditorKeepsTheMarkersAndSavesAsAnEdit()
    {
        Review p;
        const QString lesson = p.openTranscribedLesson();
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QPlainTextEdit *editor = p.frame().editorView();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        FindBar &bar = *p.frame().findBar();
        QVERIFY(bar.replaceButton()->isVisible());

        QTest::keyClicks(bar.field(), "NUMBERS");
        bar.replacementField()->setText("whole numbers");
        QTest::mouseClick(bar.replaceButton(), Qt::LeftButton);
        QVERIFY2(editor->toPlainText().contains("[00:00:04] First, the whole numbers."), qPrintable(editor->toPlainText()));
        // Every "0" is inside a time marker: Replace All leaves them be.
        const QString before = editor->toPlainText();
        bar.field()->setText("0");
        QVERIFY(bar.countLabel()->text().endsWith(" of 16")); // counted from where the last match was
        bar.replacementField()->setText("1");
        QTest::mouseClick(bar.replaceAllButton(), Qt::LeftButton);
        QCOMPARE(editor->toPlainText(), before);
        bar.field()->setText("FRACTIONS");
        bar.replacementField()->setText("decimals");
        QTest::mouseClick(bar.replaceAllButton(), Qt::LeftButton);
        QCOMPARE(bar.countLabel()->text(), QString("No matches"));

        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!p.page->review().isEditing());
        const QString saved = *p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(lesson));
        QVERIFY2(saved.contains("[00:00:00] Welcome to the lesson.\n[00:00:04] First, the whole numbers.\n"
                                "[00:00:08] Then the decimals."),
                 qPrintable(saved));
    }

    void editingAgainAfterASaveOrALeftEditKeepsWorking()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeKnownFile(p.stores, lesson, 12);
        p.storeTranscript(lesson);
        p.addFolder(p.root());
        p.openFile(lesson);
        QPlainTextEdit *editor = p.frame().editorView();
        const auto edit = [&] {
            QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
            QCOMPARE(p.frame().shownContent(), QString("editor"));
        };
        const auto typeAndSave = [&](const QString &word) {
            editor->moveCursor(QTextCursor::End);
            editor->insertPlainText(word);
            QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
            QTRY_COMPARE(p.frame().shownContent(), QString("rows"));
        };
        edit();
        typeAndSave(" one");
        edit(); // the view still shows the edit's document: no freed one behind it
        QTest::mouseClick(p.frame().tab(ReviewTab::Summary), Qt::LeftButton); // leaves the edit
        QTest::mouseClick(p.frame().tab(ReviewTab::Transcript), Qt::LeftButton);
        edit();
        QVERIFY2(editor->toPlainText().endsWith("fractions. one"), qPrintable(editor->toPlainText()));
        typeAndSave(" three");
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(lesson))->endsWith("fractions. one three\n"));
    }

    void aFileBeingTranscribedCannotBeEdited()
    {
        Review p;
        bool editableWhileTranscribing = true;
        QString why;
        p.engines->answer = [&](const QString &) -> std::optional<QJsonObject> {
            editableWhileTranscribing = p.frame().editButton()->isEnabled();
            why = p.frame().editButton()->toolTip();
            return QJsonObject{{"text", " Hello."}, {"segments", QJsonArray{}}};
        };
        p.open();
        const QString lesson = p.root() + "/lesson.wav";
        makeRecording(lesson, 1);
        p.storeTranscript(lesson);
        p.stores.find(StoreNames::kSettings)->put("has_seen_language_hint", "true");
        p.addFolder(p.root());
        p.openFile(lesson);
        QVERIFY(p.frame().editButton()->isEnabled());
        p.page->library().setTickedFiles({lesson});
        p.platform.dialogs->answers.enqueue(0); // overwrite the stored transcript
        p.page->transcriptionRun().start();
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 30000);
        QVERIFY(!editableWhileTranscribing);
        QCOMPARE(why, QString("Edit Text: not while this file is being transcribed"));
        QVERIFY(p.frame().editButton()->isEnabled());
    }

    void thePlaybackCopyGoesWithTheWindow()
    {
        Review p;
        p.open();
        const QString video = p.root() + "/lesson.mkv";
        makeEncoded(video, 3, "aac");
        p.addFolder(p.root());
        p.openFile(video);
        p.playAndWait(video);
        const QString copy = *p.playback().playbackCopy();
        QVERIFY(QFileInfo::exists(copy));
        p.page.reset();
        QVERIFY(!QFileInfo::exists(copy));
    }

    void aRefusedTemporaryFolderStopsThePlaybackCopyWithAReason()
    {
        Review p;
        p.open();
        const QString video = p.root() + "/lesson.mkv";
        makeEncoded(video, 2, "aac");
        p.addFolder(p.root());
        p.openFile(video);
        // Something that is not a folder where the private folder belongs.
        QDir().mkpath(p.home.path() + "/.cache/quenlith");
        writeAll(p.home.path() + "/.cache/quenlith/tmp", "not a folder");
        const QString strayCopy = "/" + getFileKey(video) + "_playback.m4a";
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(p.bar().playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 20000);
        const QString shown = messages.first().first().toString();
        QVERIFY2(shown.startsWith("Failed to convert audio for playback: No temporary folder for playback copies"),
                 qPrintable(shown));
        QVERIFY(!p.playback().isPlaying());
        QVERIFY(!QFileInfo::exists(strayCopy));
    }

    void aMarkerPastTheEndGoesToTheEnd()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeKnownFile(p.stores, lesson, 60);
        p.stores.find(StoreNames::kTranscriptions)
            ->put(getFileKey(lesson), "File Name: lesson.mp3\nTimestamp: 2026-01-15 10:00:00\n\n"
                                      "[00:00:00] Start.\n[99:59:59] Written by hand.\n");
        p.addFolder(p.root());
        p.openFile(lesson);
        const QModelIndex last = p.rows().index(1, 0);
        QTest::mouseClick(p.frame().rows()->viewport(), Qt::LeftButton, {}, p.frame().rows()->visualRect(last).center());
        QCOMPARE(p.bar().positionLabel()->text(), QString("01:00"));
    }

    void aSaveChangesOnlyWhatWasEdited()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeKnownFile(p.stores, lesson, 12);
        // Characters a text editor would show differently: non-breaking
        // spaces, line and paragraph separators, a carriage return.
        const QString stored = QString::fromUtf8("File Name: lesson.mp3\r\nTimestamp: 2026-01-15 10:00:00\n\n"
                                                 "[00:00:00] 5\u00a0km\u2028on foot.\r\n"
                                                 "[00:00:04] Next\u2029 part.\r"
                                                 "[00:00:08] End.\n\n");
        p.stores.find(StoreNames::kTranscriptions)->put(getFileKey(lesson), stored);
        p.addFolder(p.root());
        p.openFile(lesson);
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QPlainTextEdit *editor = p.frame().editorView();
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(" Bye.");
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QTRY_VERIFY(!p.page->review().isEditing());
        QString expected = stored;
        expected.replace("End.", "End. Bye.");
        QCOMPARE(*p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(lesson)), expected);
    }

    // A labelled transcript: each row shows and reads out its speaker, and a
    // speaker renamed from a row's menu is renamed on every row of theirs,
    // kept with the transcript and in its subtitles.
    void rowsSayWhoSpeaksAndARenameReachesEveryRowOfTheSpeaker()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/interview.mp3";
        makeKnownFile(p.stores, lesson, 12);
        const Segments segments{{0.2, 3.5, "Welcome to the lesson.", 0, {}},
                                {4.1, 7.0, "Thank you.", 1, {}},
                                {8.0, 11.0, "Then the fractions.", 0, {}}};
        p.records.transcripts().put(lesson, "File Name:    interview.mp3\nTimestamp:    2026-01-15 10:00:00\n\n" +
                                                 TranscriptFormat::bodyOf(segments), segments);
        p.addFolder(p.root());
        p.openFile(lesson);
        const auto said = [&] {
            QStringList texts;
            for (int r = 0; r < p.rows().rowCount(); ++r)
                texts << p.rows().index(r, 0).data(Qt::AccessibleTextRole).toString();
            return texts;
        };
        QCOMPARE(said(), QStringList({"0:00 Speaker 1: Welcome to the lesson.", "0:04 Speaker 2: Thank you.",
                                      "0:08 Speaker 1: Then the fractions."}));

        // The row's menu, then the name asked for.
        TranscriptRowsView *rows = p.frame().rows();
        emit rows->customContextMenuRequested(rows->visualRect(p.rows().index(2, 0)).center());
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = p.frame().findChild<QMenu *>()) && menu->isVisible());
        QCOMPARE(menu->actions().first()->text(), QString("Rename “Speaker 1”…"));
        menu->actions().first()->trigger();
        QInputDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = p.frame().findChild<QInputDialog *>()) && dialog->isVisible());
        dialog->setTextValue("  Dr. Ivanova ");
        dialog->accept();
        QTRY_COMPARE(said(), QStringList({"0:00 Dr. Ivanova: Welcome to the lesson.", "0:04 Speaker 2: Thank you.",
                                          "0:08 Dr. Ivanova: Then the fractions."}));
        QCOMPARE(p.records.speakers().nameOf(lesson, 0), QString("Dr. Ivanova"));
        const QString srt = TranscriptTexts(p.records).generateSRT(lesson, QString(), SubRip::CueLayout::onePerLine);
        QVERIFY2(srt.contains("Dr. Ivanova: Welcome to the lesson.") && srt.contains("Speaker 2: Thank you.") &&
                     srt.contains("\nDr. Ivanova: Then the fractions."),
                 qPrintable(srt));

        // The bar that says so takes it back.
        SuccessMessage *message = nullptr;
        QTRY_VERIFY((message = p.page->window()->findChild<SuccessMessage *>(QString(), Qt::FindDirectChildrenOnly)));
        QCOMPARE(message->text(), QString("“Speaker 1” is now “Dr. Ivanova”"));
        QCOMPARE(message->actionButton()->text(), QString("Undo"));
        QTest::mouseClick(message->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(said(), QStringList({"0:00 Speaker 1: Welcome to the lesson.", "0:04 Speaker 2: Thank you.",
                                          "0:08 Speaker 1: Then the fractions."}));
        QCOMPARE(p.records.speakers().nameOf(lesson, 0), QString("Speaker 1"));
    }

    void linesWithoutAMarkerAreShownAndKept()
    {
        Review p;
        p.open();
        const QString lesson = p.root() + "/lesson.mp3";
        makeKnownFile(p.stores, lesson, 12);
        p.stores.find(StoreNames::kTranscriptions)
            ->put(getFileKey(lesson), "File Name: lesson.mp3\nTimestamp: 2026-01-15 10:00:00\n\n"
                                      "Before any marker.\n"
                                      "[00:00:00] Welcome.\n"
                                      "An unmarked line.\n"
                                      "[00:00:04] Numbers.\n");
        p.addFolder(p.root());
        p.openFile(lesson);
        const auto shown = [&] {
            QStringList texts;
            for (int r = 0; r < p.rows().rowCount(); ++r)
                texts << p.rows().index(r, 0).data(Qt::AccessibleTextRole).toString();
            return texts;
        };
        QCOMPARE(shown(), QStringList({"Before any marker.", "0:00 Welcome.\nAn unmarked line.", "0:04 Numbers."}));

        // A line added with Enter is saved, shown, and kept by the next save.
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QPlainTextEdit *editor = p.frame().editorView();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "Added by hand.");
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QTRY_COMPARE(shown().last(), QString("0:04 Numbers.\nAdded by hand."));
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        editor->moveCursor(QTextCursor::Start);
        editor->insertPlainText("Note: ");
        QTest::mouseClick(p.frame().editButton(), Qt::LeftButton);
        QTRY_COMPARE(shown().first(), QString("Note: Before any marker."));
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(lesson))->contains("Numbers.\nAdded by hand."));
    }

    void leavingAnUnsavedEditAsksAndASaveGoesToTheEditsOwnFile()
    {
        Review p;
        p.open();
        const QString one = p.root() + "/one.mp3";
        const QString two = p.root() + "/two.mp3";
        for (const QString &path : {one, two}) {
            makeKnownFile(p.stores, path, 12);
            p.storeTranscript(path);
        }
        p.addFolder(p.root());
        p.openFile(one);
        QVERIFY(p.page->editing().startEditing());
        p.page->editing().document()->setPlainText("[00:00:00] Lesson one, corrected.");

        // "Cancel": the first file stays open and in edit mode. Save is what Return presses.
        p.platform.dialogs->answers.enqueue(2);
        QCoro::waitFor(p.page->opening().openFile(two));
        const FakeMessageDialogs::Shown &question = p.platform.dialogs->shown.last();
        QCOMPARE(question.title, QString("Unsaved Changes"));
        QCOMPARE(question.buttons, QStringList({"Save", "Discard Changes", "Cancel"}));
        QCOMPARE(question.defaultButton, 0);
        QCOMPARE(p.page->review().shownFile(), std::optional<QString>(one));
        QVERIFY(p.page->review().isEditing());

        // "Discard Changes": the second file opens and nothing is stored under either.
        p.platform.dialogs->answers.enqueue(1);
        p.openFile(two);
        QVERIFY(!p.page->review().isEditing());
        for (const QString &path : {one, two})
            QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(path))->contains("corrected"));

        // "Save": the edit goes to its own file (and to the transcript copy
        // beside it, which never keeps the older text), then the other file opens.
        const QString copy = p.root() + "/two_quenlith/transcript.txt";
        QDir().mkpath(QFileInfo(copy).path());
        writeAll(copy, "[00:00:00] Lesson two, as recognised.\n");
        QVERIFY(p.page->editing().startEditing());
        p.page->editing().document()->setPlainText("[00:00:00] Lesson two, corrected.");
        p.platform.dialogs->answers.enqueue(0);
        p.openFile(one);
        QVERIFY(!p.page->review().isEditing());
        QCOMPARE(p.page->review().shownFile(), std::optional<QString>(one));
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(two))->contains("Lesson two, corrected."));
        QCOMPARE(QString::fromUtf8(readAll(copy)), *p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(two)));
        QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(one))->contains("corrected"));
    }

    void matroskaAudioIsCopiedOrConvertedForPlayback_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("extension");
        QTest::newRow("AAC is copied") << "aac" << "m4a";
        QTest::newRow("AC-3 becomes MP3") << "ac3" << "mp3";
    }
    void matroskaAudioIsCopiedOrConvertedForPlayback()
    {
        QFETCH(QString, codec);
        QFETCH(QString, extension);
        Review p;
        p.open();
        const QString video = p.root() + "/Module 1/intro \"take 2\".mkv"; // a quote in the name is just a name
        makeEncoded(video, 6, codec);
        p.addFolder(p.root());
        p.openFile(video);
        p.page->playback().seek(3000); // a line clicked before the copy is made
        p.playAndWait(video);
        QTRY_VERIFY(p.page->playback().position() >= 3000); // is where Play starts
        const QString copy = PlaybackCache::playbackPath(video, extension);
        QCOMPARE(p.page->playback().playbackCopy(), std::optional<QString>(copy));
        QVERIFY(QFileInfo(copy).size() > 0);
        QTRY_VERIFY(p.page->playback().length() > 5000);
        QVERIFY(!p.page->playback().isPreparing());
        QVERIFY(!p.page->activity().preparingAudio());

        // Opening another file lets go of the copy.
        const QString other = p.root() + "/other.mp3";
        makeEncoded(other, 3, "libmp3lame");
        p.addFolder(p.root());
        p.openFile(other);
        QTRY_VERIFY(!QFileInfo::exists(copy));
    }

    void switchingFilesDuringACopyStopsItAndTheNewFilePlays()
    {
        Review p;
        p.open();
        const QString video = p.root() + "/Module 1/long.mkv";
        makeEncoded(video, 900, "ac3"); // long enough to be caught converting
        const QString other = p.root() + "/Module 2/long.mkv"; // same name, another folder
        makeEncoded(other, 4, "aac");
        p.addFolder(p.root());
        p.openFile(video);
        QTest::mouseClick(p.bar().playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p.page->playback().copyInTheMaking().has_value(), 20000);
        const QString unfinished = *p.page->playback().copyInTheMaking();

        p.openFile(other);
        QVERIFY(!p.page->playback().isPreparing());
        QVERIFY(!p.page->playback().isSettingUp());
        QVERIFY(!p.page->activity().preparingAudio());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(unfinished), 10000); // FFmpeg stopped, its output removed
        p.playAndWait(other);
        QCOMPARE(p.page->playback().playbackCopy(), std::optional<QString>(PlaybackCache::playbackPath(other, "m4a")));
        QVERIFY(PlaybackCache::playbackPath(other, "m4a") != PlaybackCache::playbackPath(video, "m4a"));
    }

    void speedIsKeptVolumeIsResetAndMuteRestores()
    {
        Review p;
        p.open();
        const QString one = p.root() + "/one.mp3";
        const QString two = p.root() + "/two.mp3";
        makeEncoded(one, 5, "libmp3lame");
        makeEncoded(two, 5, "libmp3lame");
        p.addFolder(p.root());
        p.openFile(one);
        p.playAndWait(one);
        p.playback().setSpeed(1.5);
        p.bar().volumeSlider()->setValue(40);
        QCOMPARE(p.page->playback().volume(), 0.4);
        QTest::mouseClick(p.bar().muteButton(), Qt::LeftButton);
        QCOMPARE(p.page->playback().volume(), 0.0);
        QTest::mouseClick(p.bar().muteButton(), Qt::LeftButton);
        QCOMPARE(p.page->playback().volume(), 0.4);

        p.openFile(two);
        QTRY_COMPARE(p.playback().loadedFile(), std::optional<QString>(two)); // loaded at once, so a line click plays
        QVERIFY(!p.playback().isPlaying()); // but nothing plays on its own after a switch
        p.playAndWait(two);
        QCOMPARE(p.page->playback().speed(), 1.5);
        QCOMPARE(p.page->playback().volume(), 1.0);
        QCOMPARE(p.bar().speedButton()->text(), QString("1.5x"));
    }

    void theCacheIsTrimmedOldestFirstAndNeverLosesTheLoadedCopy_data()
    {
        QTest::addColumn<int>("files");          // copies of 100 MiB, oldest first
        QTest::addColumn<int>("protectedIndex"); // the loaded copy (-1: none)
        QTest::addColumn<QStringList>("left");
        QTest::newRow("400 MiB is within the quota") << 4 << -1 << QStringList{"0", "1", "2", "3"};
        QTest::newRow("600 MiB is trimmed to 250") << 6 << -1 << QStringList{"4", "5"};
        QTest::newRow("the loaded oldest copy stays") << 6 << 0 << QStringList{"0", "5"};
    }
    void theCacheIsTrimmedOldestFirstAndNeverLosesTheLoadedCopy()
    {
        QFETCH(int, files);
        QFETCH(int, protectedIndex);
        QFETCH(QStringList, left);
        QTemporaryDir folder;
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        auto pathOf = [&](int i) { return folder.filePath(QString::number(i) + "_playback." + (i % 2 ? "mp3" : "m4a")); };
        for (int i = 0; i < files; ++i) {
            QFile file(pathOf(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(100 * 1048576)); // sparse: sizes without the disk space
            QVERIFY(file.setFileTime(start.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        writeAll(folder.filePath("lesson.wav"), "RIFF"); // the engine's audio, not a playback copy
        const QString kept = protectedIndex >= 0 ? pathOf(protectedIndex) : QString();
        PlaybackCache::trim(folder.path(), kept, PlaybackCache::kQuotaMiB, PlaybackCache::kTargetBytes);
        QStringList remaining = QDir(folder.path()).entryList({"*_playback.*"}, QDir::Files, QDir::Name);
        for (QString &name : remaining)
            name = name.section('_', 0, 0);
        QCOMPARE(remaining, left);
        QVERIFY(QFileInfo::exists(folder.filePath("lesson.wav")));

        // Clearing spares the loaded copy and the engine's audio.
        const PlaybackCache::Outcome cleared = PlaybackCache::clearAll(folder.path(), kept);
        QVERIFY(cleared.failures.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList({"*_playback.*"}, QDir::Files).size(), kept.isEmpty() ? 0 : 1);
        QVERIFY(QFileInfo::exists(folder.filePath("lesson.wav")));
    }
};

QTEST_MAIN(ReviewPaneTest)
#include "ReviewPaneTest.moc"
