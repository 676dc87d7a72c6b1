// Running transcriptions from the main page: the toolbar, the language and
// model choice, the model download screens and the run over ticked files,
// with a fake engine, fake dialogs and real media files.
#include "PageHarness.h"
#include "ui/review/TranscriptEditing.h"
#include "ui/runs/FileOpening.h"

#include <QTextDocument>
#include "core/SpeechModel.h"
#include "support/FakeOllama.h"
#include "support/TestHttpServer.h"
#include "ui/dialogs/LanguageSelectionDialog.h"
#include "ui/dialogs/ModelDownloadDialog.h"
#include "ui/dialogs/ModelDownloadSheet.h"
#include "ui/dialogs/SpeakerModelSheet.h"
#include "services/records/AppSettings.h"
#include "services/speakers/SpeakerModels.h"
#include "support/Fixtures.h"
#include "ui/page/ActionToolbar.h"
#include "ui/page/HomeStatusBar.h"
#include "ui/runs/FileContextMenu.h"
#include "ui/runs/FileOpening.h"
#include "ui/runs/ModelDownloadWatcher.h"
#include "ui/runs/SettingsChoice.h"
#include "ui/library/SidebarNotice.h"
#include "ui/runs/TranscriptionRun.h"
#include "ui/widgets/BreathingButton.h"
#include "ui/widgets/PageOverlay.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace quenlith;
using namespace quenlith::runs;
using namespace quenlith::test;

namespace {

// Gives the page's toolbar as an ActionToolbar; every test presses and reads its buttons through
// this, so the workspace's toolbar is taken to be one.
ActionToolbar &toolbar(Page &p)
{
    return *qobject_cast<ActionToolbar *>(p.page->workspace()->toolbar());
}

// Three short recordings in a folder, listed and ticked.
QStringList addThreeRecordings(Page &p, bool tick = true)
{
    // Paths are collected in creation order, so callers can index one.wav as 0, two.wav as 1 and
    // three.wav as 2.
    QStringList files;
    for (const char *name : {"/one.wav", "/two.wav", "/three.wav"}) {
        // The 1 is the recording's length, which a card later shows as 00:01.
        makeRecording(p.root() + name, 1);
        files << p.root() + name;
    }
    // The folder is added only after all three files exist, so its listing picks up every one of
    // them.
    p.addFolder(p.root());
    // With tick false the files are listed but nothing is chosen, which the tests of disabled
    // buttons and of the unseen language notice need.
    if (tick)
        p.page->library().setTickedFiles(QSet<QString>(files.begin(), files.end()));
    return files;
}

void seeLanguageHint(Page &p)
{
    // Stores the flag that the first Transcribe press looks for; without it the "Default language"
    // question comes first and would take an answer meant for a later dialog.
    p.stores.find(StoreNames::kSettings)->put("has_seen_language_hint", "true");
}

// Chooses `entry` in the open menu of the page that holds it; false when none does.
bool chooseInOpenMenu(QWidget &page, const QString &entry)
{
    // Every QMenu under the page is searched, but hidden ones are skipped, so only the menu just
    // popped up by a showFor call can match.
    for (QMenu *menu : page.findChildren<QMenu *>()) {
        if (!menu->isVisible())
            continue;
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                // The menu is closed after the trigger so it is no longer visible when the next
                // showFor call opens another one.
                action->trigger();
                menu->close();
                return true;
            }
        }
    }
    return false;
}

// Opens the page, picks the tiny model (not on disk) and presses Transcribe for one ticked file.
// The stand-in speaker models as files to serve, with what a download must match.
struct SpeakerFile {
    // The published entry for this file, with its size and hash replaced to fit `bytes`.
    quenlith::SpeakerModels::File published;
    // The content the loopback server sends back for this file.
    QByteArray bytes;
};

QList<SpeakerFile> standInSpeakerFiles()
{
    // The segmentation and embedding files made by the fixtures, read below as raw bytes.
    const StandInSpeakerModels made = speakerModels();
    QList<SpeakerFile> files;
    // Exactly two files: index 0 pairs the first published entry with the segmentation bytes, and
    // index 1 pairs the second with the embedding bytes.
    for (int i = 0; i < 2; ++i) {
        const QByteArray bytes = readAll(i == 0 ? made.segmentation : made.embedding);
        quenlith::SpeakerModels::File file = quenlith::SpeakerModels::files()[i];
        // Size and SHA-256 are taken from the bytes that will be served, so a download of them
        // passes the checks made against the published entry.
        file.bytes = bytes.size();
        file.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        files.append({file, bytes});
    }
    return files;
}

// The published files with their addresses on `server`.
QList<quenlith::SpeakerModels::File> served(const QList<SpeakerFile> &files, const TestHttpServer &server)
{
    QList<quenlith::SpeakerModels::File> published;
    // The loop takes each file by value, so only the copy gets the server address and `files` is
    // left as it was.
    for (SpeakerFile file : files) {
        // The path is "/" plus the file's name; the servers in the speaker tests compare
        // request.path against exactly this form.
        file.published.url = server.url("/" + file.published.name);
        published << file.published;
    }
    return published;
}

QPushButton *buttonOf(QWidget &sheet, const QString &text)
{
    // Only visible buttons count, so a button of another sheet state that shares the text but is
    // hidden is never returned; with no match the result is null.
    for (QPushButton *candidate : sheet.findChildren<QPushButton *>())
        if (candidate->text() == text && candidate->isVisible())
            return candidate;
    return nullptr;
}

// Transcribe with Automatic speakers, the speaker models published as `published`.
void transcribeOneWithSpeakerModelsFrom(Page &p, const QList<quenlith::SpeakerModels::File> &published)
{
    // Set ahead of p.open(), as every adjust in this file is, so the opened page's service takes
    // its speaker model files from `published`.
    p.adjust = [published](TranscriptionService::Options &options) { options.speakerModels.files = published; };
    // Automatic speakers make the run need the speaker models, which is what brings up the speaker
    // model sheet in the tests that use this.
    p.records.settings().setSpeakerChoice(SpeakerChoice{SpeakerChoice::Mode::Automatic});
    p.open();
    seeLanguageHint(p);
    addThreeRecordings(p);
    // Ticks one.wav alone, replacing the three ticks that addThreeRecordings set, so the batch has
    // one file.
    p.page->library().setTickedFiles({p.root() + "/one.wav"});
    QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
}

void transcribeOneWithTheTinyModelMissing(Page &p)
{
    p.open();
    seeLanguageHint(p);
    addThreeRecordings(p);
    p.page->library().setTickedFiles({p.root() + "/one.wav"});
    // The signal is emitted directly instead of clicking the combo; index 0 is the tiny model,
    // which nothing has placed in the home folder.
    emit toolbar(p).qualityMenu()->activated(0); // tiny, not on disk
    // Waits for the model change to end before pressing, so the press meets a settled choice
    // rather than one still being applied.
    QTRY_VERIFY_WITH_TIMEOUT(!p.page->settingsChoice().isChangingModel(), 10000);
    QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
}

} // namespace

// Each private slot is one test; each builds its own Page, so no state carries from one test to
// the next beyond the default locale, which cleanup resets.
class TranscriptionRunTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test; some tests set a German or Japanese default locale, and the device
    // language is read from it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void aGermanDeviceIsOfferedGermanOnceAndYesRunsAtOnce()
    {
        // A German default locale is what makes the notice offer German instead of English.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        Page p;
        p.open();
        const QStringList files = addThreeRecordings(p);
        // The fake dialogs hand out queued answers in order; 0 picks the first button, Yes, of the
        // language notice.
        p.platform.dialogs->answers.enqueue(0); // Yes
        // The spy is made before the press so it catches the batch's final message.
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        p.platform.windowManager->active = false; // the user looks at another window meanwhile
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // Engine work covers the whole batch, so its end means all three files have been through
        // the engine.
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        QCOMPARE(p.platform.dialogs->shown.first().title, QString("Default language"));
        QVERIFY(p.platform.dialogs->shown.first().text.contains("Default language: German."));
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("de"));
        // Answering Yes stores the flag, so the next press skips the notice.
        QCOMPARE(p.stores.find(StoreNames::kSettings)->get("has_seen_language_hint"), QString("true"));
        QCOMPARE(messages.last().first().toString(), QString("Transcribed 3 of 3 file(s)!"));
        for (const QString &file : files)
            QVERIFY(p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(file)));
        // Files that were transcribed are unticked when the batch ends.
        QVERIFY(p.page->library().tickedFiles().isEmpty());
        // The batch ended while the window was in the background: one notification says how it went.
        QCOMPARE(p.platform.notifier->shown.size(), 1);
        QCOMPARE(p.platform.notifier->shown.first(),
                 std::make_pair(QString("Transcription finished"), QString("Transcribed 3 of 3 file(s)!")));
        p.platform.windowManager->active = true;
        // The notice is never asked again.
        p.page->library().setTickedFiles({files.first()});
        p.platform.dialogs->answers.enqueue(0); // Proceed over the stored transcript
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // The last dialog shown is the overwrite question, not a second language notice.
        QCOMPARE(p.platform.dialogs->shown.last().title, QString("⚠️ Overwrite Existing Transcriptions?"));
        QCOMPARE(p.platform.notifier->shown.size(), 1); // watched, it ended without one
    }

    void theNoticeNamesALanguageTheUserPickedAndCancelStops()
    {
        QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
        Page p;
        p.open();
        addThreeRecordings(p);
        // A language chosen before the press is the one the notice names, over the Japanese device
        // default.
        p.page->settingsChoice().changeLanguage("pl");
        QCOMPARE(toolbar(p).languageButton()->accessibleName(), QString("Language: Polish")); // said, not only a flag
        // Answer 1 is the notice's second button, Cancel.
        p.platform.dialogs->answers.enqueue(1); // Cancel
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // The wait finishes at once if no engine work started, which is the point of Cancel here.
        QTRY_VERIFY(!p.page->gate().isEngineWorkRunning());
        QVERIFY(p.platform.dialogs->shown.last().text.contains("Default language: Polish."));
        QCOMPARE(messages.last().first().toString(), QString("Please select a language from the top menu before transcribing"));
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("pl"));
        // The engine was prepared but got no audio, so Cancel stopped the run before any file.
        QCOMPARE(p.engines->lastEngine->audioPaths.size(), 0);
        // Cancel does not store the flag, so the notice is asked again on the next press.
        QVERIFY(!p.stores.find(StoreNames::kSettings)->containsKey("has_seen_language_hint"));
        // A Japanese device alone is offered English.
        QCOMPARE(TranscriptionRun::deviceLanguageCode(), QString("en"));
    }

    void nothingTickedDisablesTranscribeAndCtrlTSaysSoBeforeAnyQuestion()
    {
        Page p;
        p.open();
        // The language hint is left unset on purpose, to prove that Ctrl+T with nothing ticked
        // gives no language question.
        addThreeRecordings(p, false); // the language notice not seen yet
        QPushButton *transcribe = toolbar(p).transcribeButton();
        QVERIFY(!transcribe->isEnabled());
        QCOMPARE(transcribe->toolTip(), QString("Select one or more files to transcribe"));
        // Ctrl+T is the keyboard form of Transcribe and still reaches the page while the button is
        // disabled.
        QTest::keyClick(p.page.get(), Qt::Key_T, Qt::ControlModifier);
        auto *notice = p.page->findChild<SidebarNotice *>();
        QTRY_COMPARE(notice->text(), QString("Please select files first"));
        QVERIFY(p.platform.dialogs->shown.isEmpty()); // no language question first
        // The sidebar notice clears itself; the test allows it 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(notice->text(), QString(), 5000);
        // Ticking any one queued file is enough to enable Transcribe again.
        p.page->library().setTickedFiles({p.page->transcriptionService().queue().first()->file});
        QTRY_VERIFY(transcribe->isEnabled());
    }

    void stopEndsTheCurrentFileAndLeavesTheRestAsTheyWere()
    {
        Page p;
        // Thirty seconds a file keeps the first file in the engine long enough for Stop to be
        // pressed during it.
        p.engines->recognitionTime = std::chrono::seconds(30);
        p.open();
        seeLanguageHint(p);
        // Made before addThreeRecordings adds the folder, so it is listed but never ticked and
        // must not count in the batch.
        makeRecording(p.root() + "/unticked.wav", 1); // listed, not in the batch
        const QStringList files = addThreeRecordings(p);
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        BreathingButton *button = toolbar(p).transcribeButton();
        QTest::mouseClick(button, Qt::LeftButton);
        // The engine exists only once the run has started, so both checks are needed before the
        // first path can be read.
        QTRY_VERIFY_WITH_TIMEOUT(p.engines->lastEngine && !p.engines->lastEngine->audioPaths.isEmpty(), 20000);
        // While a batch runs, the Transcribe button itself is the Stop button.
        QCOMPARE(button->text(), QString("Stop"));
        // Counted within the batch, not over the library.
        QTRY_COMPARE(p.page->workspace()->statusBar()->centreText(), QString("Transcribing: one.wav (1 of 3)"));
        QVERIFY(button->isEnabled());
        // The second press on the same button is the Stop.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 10000);
        QCOMPARE(messages.last().first().toString(), QString("Stopped. Transcribed 0 of 3 file(s)."));
        // Stop cancels the file in progress rather than waiting for it to finish.
        QVERIFY(p.engines->lastEngine->cancelled);
        QCOMPARE(p.engines->lastEngine->audioPaths.size(), 1); // the others never reached the engine
        // The check covers the whole queue, unticked file included: every entry is back to pending
        // with no failure reason and no stored transcript.
        for (const auto &entry : p.page->transcriptionService().queue()) {
            QCOMPARE(entry->status, TranscriptionStatus::pending);
            QVERIFY(entry->failureReason.isEmpty());
            QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(entry->file)));
        }
        // No extracted audio is left in the temporary folder after the stop.
        QCOMPARE(QDir(Platform::standardFolders().temporaryFolder()).entryList(QDir::Files), QStringList());
        QCOMPARE(p.page->library().tickedFiles().size(), 3); // still chosen for another try
        // The label counts the three ticks again, ready for another press.
        QCOMPARE(button->text(), QString("Transcribe (3)"));
        // A stop asked while the engine is idle leaves no dead engine behind.
        p.page->transcriptionService().requestStop();
        // The next press runs the files again, from the start.
        p.engines->recognitionTime = std::chrono::milliseconds(20);
        // Clearing the last engine lets the next run's engine be seen on its own.
        p.engines->lastEngine.reset();
        // With 20 ms a file, this second run finishes all three from the start.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        QCOMPARE(messages.last().first().toString(), QString("Transcribed 3 of 3 file(s)!"));
    }

    void theOverwriteQuestionCountsStoredTranscriptsNamesCorrectedOnesAndDefaultsToCancel()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        const QStringList files = addThreeRecordings(p);
        // After a restart every entry is pending: what is stored counts.
        for (const QString &file : files.mid(0, 2))
            p.stores.find(StoreNames::kTranscriptions)->put(getFileKey(file), "File Name: x\nTimestamp: y\n\n[00:00:00] corrected by hand");
        // The first one is corrected in the editor and saved.
        QCoro::waitFor(p.page->opening().openFile(files[0]));
        // startEditing returns true only when the editor actually entered editing.
        QVERIFY(p.page->editing().startEditing());
        p.page->editing().document()->setPlainText("[00:00:00] corrected by hand, twice.");
        // QCoro::waitFor runs the event loop until the save finishes, so the stored text is
        // updated before the checks below.
        QCoro::waitFor(p.page->editing().saveEdit());
        QVERIFY(!p.page->review().isEditing());
        QVERIFY(!QFileInfo::exists(p.root() + "/one_quenlith")); // a copy is kept in step, never made
        // Answer 1 picks Cancel, the second of the question's two buttons.
        p.platform.dialogs->answers.enqueue(1); // Cancel
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY(!p.page->gate().isEngineWorkRunning());
        const FakeMessageDialogs::Shown &question = p.platform.dialogs->shown.last();
        // Two files have stored text, so the count is 2, but only one.wav was corrected through
        // the editor, so it is the only name listed.
        QCOMPARE(question.text,
                 QString("2 files have already been transcribed. Re-transcribing will overwrite the existing transcription "
                         "files. Proceed?\n\nThe corrections you made will be lost in: %1.")
                     .arg(QFileInfo(files[0]).fileName()));
        QCOMPARE(question.buttons, QStringList({"Proceed", "Cancel"}));
        // The default button is index 1, Cancel, so pressing Enter on the question overwrites
        // nothing.
        QCOMPARE(question.defaultButton, 1);
        // After Cancel the corrected text is still stored, and the third file, never transcribed,
        // still has nothing.
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->get(getFileKey(files[0]))->contains("corrected by hand"));
        QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(files[2])));
    }

    void aFailingFileDoesNotStopTheBatchAndTheCountSaysSo()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        const QStringList files = addThreeRecordings(p);
        // Replacing the second recording with plain text makes its audio extraction fail while the
        // other two still work.
        writeAll(files[1], "not audio at all"); // the second file fails in FFmpeg
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // The count is over the batch: two done of three, with the failure added on the end.
        QCOMPARE(messages.last().first().toString(), QString("Transcribed 2 of 3 file(s)! 1 failed."));
        // The second argument of messageRequested marks the message as an error.
        QVERIFY(messages.last().at(1).toBool()); // shown as an error
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(files[2])));
        // Only the failed file stays ticked, ready for another try; the two that worked are
        // unticked.
        QCOMPARE(p.page->library().tickedFiles(), QSet<QString>({files[1]})); // the failed file stays ticked
        // Why it failed is on its card, for the pointer and for assistive technology.
        const QModelIndex failed = p.rowOf("two.wav");
        // The card's accessible description starts with the length, then the status, then the
        // reason; QVERIFY2 prints the actual text if it does not match.
        QVERIFY2(failed.data(Qt::AccessibleDescriptionRole).toString().startsWith("00:01, Failed, FFmpeg audio extraction failed"),
                 qPrintable(failed.data(Qt::AccessibleDescriptionRole).toString()));
        QVERIFY(failed.data(Qt::ToolTipRole).toString().contains("FFmpeg audio extraction failed"));
    }

    void whenEveryFileFailsTheMessageSaysWhy()
    {
        Page p;
        // Every file gets a transcript of spaces only, so each one fails as empty.
        p.engines->answer = [](const QString &) { return QJsonObject{{"text", "   "}}; }; // nothing heard
        p.open();
        seeLanguageHint(p);
        const QStringList files = addThreeRecordings(p);
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // When no file succeeds, the message gives the reason instead of a count.
        QCOMPARE(messages.last().first().toString(),
                 QString("Error transcribing files: Whisper returned empty transcription. Possible causes:"));
        QVERIFY(messages.last().at(1).toBool());
        // All three stay ticked, since none succeeded.
        QCOMPARE(p.page->library().tickedFiles().size(), 3);
    }

    void aFileRemovedDuringTheBatchIsSkippedNotFailed()
    {
        Page p;
        p.engines->answer = [](const QString &) {
            // The 300 ms per file leaves time to remove the last file while the first is still
            // processing.
            QThread::msleep(300); // each file takes a moment
            return QJsonObject{{"text", " Hello."}, {"segments", QJsonArray{}}};
        };
        p.open();
        seeLanguageHint(p);
        const QStringList files = addThreeRecordings(p);
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // While the first file runs, the last one (still pending) is removed.
        const std::shared_ptr<VideoFile> first = p.page->transcriptionService().mediaQueue().find(files[0]);
        QTRY_COMPARE_WITH_TIMEOUT(int(first->status), int(TranscriptionStatus::processing), 20000);
        // The third file is removed while it is still pending in the batch.
        p.page->contextMenus().removeFromList(files[2]);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // The removed file leaves the batch total instead of counting as failed, so the count
        // becomes 2 of 2.
        QCOMPARE(messages.last().first().toString(), QString("Transcribed 2 of 2 file(s)!"));
        // The message is not flagged as an error, because nothing failed.
        QVERIFY(!messages.last().at(1).toBool());
        QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(files[2])));
    }

    void transcribePressedTwiceRunsOnce()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        addThreeRecordings(p);
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // The button is the batch's Stop now; Ctrl+T starts nothing more.
        QCOMPARE(toolbar(p).transcribeButton()->text(), QString("Stop"));
        QTest::keyClick(p.page.get(), Qt::Key_T, Qt::ControlModifier);
        // The first message of the run is this refusal, sent before the batch reports anything.
        QCOMPARE(messages.first().first().toString(), QString("A transcription is already running. Wait for it to finish."));
        // The resume buttons go through the same gate.
        p.page->transcriptionService().queue().first()->canResume = true;
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        QCOMPARE(messages.last().first().toString(), QString("Transcribed 3 of 3 file(s)!"));
        // Only one message starting with "Transcribed" may appear, proving that a single batch
        // ran.
        int runs = 0;
        for (const auto &message : messages)
            runs += message.first().toString().startsWith("Transcribed") ? 1 : 0;
        QCOMPARE(runs, 1);
    }

    void windowTitleFollowsTheRunningFile()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        addThreeRecordings(p);
        // A 10 ms delay in the fake engine leaves the window title room to change while a file
        // runs.
        p.engines->delay = std::chrono::milliseconds(10);
        QStringList titles;
        // Every title the window takes during the run is recorded, since the running title does
        // not last to the end.
        connect(p.page.get(), &QWidget::windowTitleChanged, this, [&](const QString &title) { titles << title; });
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // While a file runs the title carries its name and progress; after the run it is the plain
        // name again.
        QVERIFY(titles.contains("Quenlith — one.wav (0%)"));
        QCOMPARE(p.page->windowTitle(), QString("Quenlith"));
    }

    void toolbarTooltipsAndEnabling_data()
    {
        // How many of the three files are ticked, counted from the first.
        QTest::addColumn<int>("ticked");
        // How many of the first files have a stored transcript.
        QTest::addColumn<int>("transcribed");
        QTest::addColumn<bool>("aiModel"); // whether the Ollama server holds the model
        QTest::addColumn<QString>("exportTip");
        QTest::addColumn<QString>("translateTip");
        QTest::addColumn<QString>("summarizeTip");
        QTest::addColumn<QString>("transcribeText");
        // With nothing ticked, each button's tooltip asks for a selection.
        QTest::newRow("nothing ticked") << 0 << 0 << true << "Select one or more files to export"
                                        << "Select one or more files to translate"
                                        << "Select one or more files to summarize" << "Transcribe";
        // Ticked files with no transcript can be neither exported nor sent to the AI actions.
        QTest::newRow("two untranscribed") << 2 << 0 << true << "Files not transcribed"
                                           << "Selected files must be transcribed first"
                                           << "Selected files must be transcribed first" << "Transcribe (2)";
        // One of two ticked files is transcribed, so Export counts both, but Translate and
        // Summarize need the model on the server as well.
        QTest::newRow("no AI model") << 2 << 1 << false << "Export Selected (2)" << "Llama model not available"
                                     << "Llama model not available" << "Transcribe (2)";
        // Same selection with the model present: all three actions are enabled and counted.
        QTest::newRow("AI model present") << 2 << 1 << true << "Export Selected (2)" << "Translate (2)"
                                          << "Summarize (2)" << "Transcribe (2)";
    }

    void toolbarTooltipsAndEnabling()
    {
        QFETCH(int, ticked);
        QFETCH(int, transcribed);
        QFETCH(bool, aiModel);
        QFETCH(QString, exportTip);
        QFETCH(QString, translateTip);
        QFETCH(QString, summarizeTip);
        QFETCH(QString, transcribeText);
        Page p;
        // A running Ollama server, with the model or without it.
        FakeOllama ollamaServer;
        // The fake server lists the model only in the rows that say it holds it.
        ollamaServer.models = aiModel ? QStringList{"llama3:8b"} : QStringList{};
        // The page is pointed at the fake server before it opens, since it asks about the model as
        // it opens.
        p.ollama = ollamaServer.url();
        p.open();
        // Before any file is listed the queue is empty, and Transcribe and Language are both
        // disabled.
        QVERIFY(!toolbar(p).transcribeButton()->isEnabled()); // an empty queue disables everything
        QVERIFY(!toolbar(p).languageButton()->isEnabled());
        const QStringList files = addThreeRecordings(p, false);
        // The first `transcribed` files get stored text before the ticks are set.
        for (int i = 0; i < transcribed; ++i)
            p.stores.find(StoreNames::kTranscriptions)->put(getFileKey(files[i]), "text");
        // The page asks the server whether it holds the model as it opens.
        QTRY_VERIFY(!ollamaServer.server.requests().isEmpty());
        // Waits for the page's answer from the server before the tooltips, which depend on it, are
        // read.
        QTRY_COMPARE(p.page->llamaService().isModelAvailable(), aiModel);
        // Ticks the first `ticked` files; the tooltips below follow this change.
        p.page->library().setTickedFiles(QSet<QString>(files.begin(), files.begin() + ticked));
        QCOMPARE(toolbar(p).exportButton()->toolTip(), exportTip);
        // Export is enabled exactly when its tooltip is the counted "Export Selected" form.
        QCOMPARE(toolbar(p).exportButton()->isEnabled(), exportTip.startsWith("Export Selected"));
        QCOMPARE(toolbar(p).translateButton()->toolTip(), translateTip);
        QCOMPARE(toolbar(p).summarizeButton()->toolTip(), summarizeTip);
        // Translate and Summarize are enabled together, exactly when the tooltip is the counted
        // form.
        const bool aiRuns = translateTip.startsWith("Translate (");
        QCOMPARE(toolbar(p).translateButton()->isEnabled(), aiRuns);
        QCOMPARE(toolbar(p).summarizeButton()->isEnabled(), aiRuns);
        QCOMPARE(toolbar(p).transcribeButton()->text(), transcribeText);
        // Transcribe needs only ticked files, whether or not they are transcribed or the model is
        // present.
        QCOMPARE(toolbar(p).transcribeButton()->isEnabled(), ticked > 0);
        // The toolbar grows with the longer label rather than squeezing it.
        QTRY_VERIFY(toolbar(p).transcribeButton()->width() >= toolbar(p).transcribeButton()->sizeHint().width());
    }

    void languagesSearchRecentListAndSettingsChangedNotice()
    {
        Page p;
        p.open();
        // The tiny model is put on disk so that switching to Speed First later needs no download.
        placeModel(p.home.path(), SpeechModel::tiny);
        const QStringList files = addThreeRecordings(p, false);
        SettingsChoice &settings = p.page->settingsChoice();
        // The dialog: search by native name and by country; nothing found leaves only the caption.
        QTest::mouseClick(toolbar(p).languageButton(), Qt::LeftButton);
        // The dialog is created as a child of the page when the Language button is clicked.
        auto *dialog = p.page->findChild<LanguageSelectionDialog *>();
        QVERIFY(dialog);
        dialog->searchField()->setText("deu");
        // The "ALL LANGUAGES" caption stays in every result, even when nothing matches.
        QCOMPARE(dialog->rows(), QStringList({"ALL LANGUAGES", "German"}));
        dialog->searchField()->setText("kingdom");
        QCOMPARE(dialog->rows(), QStringList({"ALL LANGUAGES", "English"}));
        dialog->searchField()->setText("xyz");
        QCOMPARE(dialog->rows(), QStringList({"ALL LANGUAGES"}));
        dialog->searchField()->setText("");
        QListWidgetItem *german = dialog->list()->findItems("German", Qt::MatchContains).first();
        // The click lands on the centre of the German row in the list's viewport, as a user's
        // click would.
        QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {}, dialog->list()->visualItemRect(german).center());
        // Choosing a row closes the dialog and deletes it, so it is no longer found under the
        // page.
        QTRY_VERIFY(!p.page->findChild<LanguageSelectionDialog *>());
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("de"));
        // The button shows the flag, two spaces, then the name.
        QCOMPARE(toolbar(p).languageButton()->text(), QString("🇩🇪  German"));

        // Six choices keep the five most recent, newest first.
        for (const char *code : {"fr", "pl", "es", "it", "uk"})
            settings.changeLanguage(code);
        // German, chosen first, is the sixth and oldest choice, so it drops off: de, fr, pl, es,
        // it, uk keeps uk, it, es, pl, fr.
        QCOMPARE(p.page->settingsChoice().recentLanguages(), QStringList({"uk", "it", "es", "pl", "fr"}));

        // A transcribed file opened with uk/base; switching the model raises the notice, switching back clears it.
        p.stores.find(StoreNames::kTranscriptions)->put(getFileKey(files[0]), "text");
        QCoro::waitFor(p.page->opening().openFile(files[0]));
        // The shown transcript was made with the base model, the Balanced quality.
        QCOMPARE(p.page->review().modelOfShownFile(), QString("base"));
        QSignalSpy messages(&p.page->status(), &status::PageStatus::messageRequested);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand as
        // a user's pick would.
        toolbar(p).qualityMenu()->setCurrentIndex(0);
        emit toolbar(p).qualityMenu()->activated(0); // Speed First
        // Switching models takes time; the wait is for its one message.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        QCOMPARE(messages.last().first().toString(), QString("Switched to Speed First"));
        // The chosen model no longer matches the one the shown file was made with, so the review
        // pane flags the settings as changed.
        QVERIFY(p.page->review().settingsChanged());
        // Balanced is the base model again, which matches the shown file and clears the flag.
        emit toolbar(p).qualityMenu()->activated(1); // Balanced
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, 10000);
        QVERIFY(!p.page->review().settingsChanged());
    }

    void theToolbarFoldsToTheRoomItHas()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        // With base on disk the quality menu can describe it as on this computer.
        placeModel(p.home.path(), SpeechModel::base);
        addThreeRecordings(p);
        ActionToolbar &bar = toolbar(p);
        // The toolbar sits inside a scroll area named toolbarShelf; folding is judged against that
        // area.
        auto *shelf = p.page->findChild<QScrollArea *>("toolbarShelf");
        QVERIFY(shelf);
        // A fit means every visible direct child of the toolbar lies wholly inside the shelf, none
        // is narrower than its size hint, and no horizontal scroll bar shows.
        auto wholeAndInside = [&] {
            for (QWidget *control : bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisible())
                    continue;
                const QRect at(control->mapTo(shelf, QPoint(0, 0)), control->size());
                if (!shelf->rect().contains(at) || control->width() < control->sizeHint().width())
                    return false;
            }
            return !shelf->horizontalScrollBar()->isVisible();
        };
        // 1024×600 and 1920×1080 at a scale of 2 (960×540), less the window's menu bar.
        for (const QSize size : {QSize(1024, 570), QSize(960, 510)}) {
            p.page->resize(size);
            QTRY_VERIFY2(wholeAndInside(), qPrintable(QString::number(size.width())));
            // At both small sizes the toolbar folds instead of showing everything.
            QVERIFY(bar.fit() != ActionToolbar::Fit::Whole);
            // Folded, the Language button gives way to one choices button that holds both language
            // and quality.
            QVERIFY(!bar.languageButton()->isVisible() && bar.choicesButton()->isVisible());
            // Even folded, the Transcribe button's accessible name keeps the count.
            QCOMPARE(bar.transcribeButton()->accessibleName(), QString("Transcribe (3)"));
        }
        // The choices button's name states the current language and quality together.
        QCOMPARE(bar.choicesButton()->accessibleName(), QString("Language and Quality: English, Balanced"));
        // The folded menu chooses the quality, and says what each one is.
        bar.choicesButton()->menu()->popup(QPoint(0, 0)); // filled as it opens
        QAction *speedFirst = nullptr;
        // The entry is found by its label's start, since the full label also carries the model and
        // its size.
        for (QAction *action : bar.choicesButton()->menu()->actions())
            if (action->text().startsWith("Speed First"))
                speedFirst = action;
        QVERIFY(speedFirst);
        QCOMPARE(speedFirst->text(), QString("Speed First (tiny model · ~75 MB download)"));
        // The menu is closed before the trigger, so the choice is made with no menu left open.
        bar.choicesButton()->menu()->close();
        speedFirst->trigger();
        QTRY_COMPARE(bar.choicesButton()->accessibleName(), QString("Language and Quality: English, Speed First"));
        // With room again, the whole toolbar.
        p.page->resize(1600, 900);
        // Given room again, the toolbar returns to the whole layout.
        QTRY_COMPARE(bar.fit(), ActionToolbar::Fit::Whole);
        QVERIFY(bar.languageButton()->isVisible() && !bar.choicesButton()->isVisible());
        QTRY_VERIFY(wholeAndInside());
        // The quality combo is a page::QualityMenu, which gives each model's detail text.
        auto *quality = static_cast<page::QualityMenu *>(bar.qualityMenu());
        QCOMPARE(quality->detail(SpeechModel::base), QString("base model · ~140 MB · on this computer"));
        // The accessible text of the Balanced item joins its name and its detail.
        QCOMPARE(quality->itemData(1, Qt::AccessibleTextRole).toString(),
                 QString("Balanced, base model · ~140 MB · on this computer"));
    }

    void aLanguageOrModelChosenDuringARunIsAppliedAfterIt()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        // Tiny is on disk, so the Speed First change made during the run completes after it
        // without a download.
        placeModel(p.home.path(), SpeechModel::tiny);
        addThreeRecordings(p);
        p.engines->answer = [](const QString &) {
            QThread::msleep(300); // each file takes a moment
            return QJsonObject{{"text", " Hello."}, {"segments", QJsonArray{}}};
        };
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // The changes below must be made after the run has begun.
        QTRY_VERIFY(p.page->gate().isTranscribing());
        // Chosen during the run: the toolbar shows the new choices at once, while the service
        // keeps English and the old model until the run ends.
        p.page->settingsChoice().changeLanguage("fr");
        emit toolbar(p).qualityMenu()->activated(0); // Speed First
        // Shown at once as chosen, not yet in the service.
        QCOMPARE(toolbar(p).languageButton()->text(), QString("🇫🇷  French"));
        QCOMPARE(toolbar(p).qualityMenu()->currentText(), QString("Speed First"));
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("en"));
        // The status text tells the user that the choice waits for the current transcription to
        // end.
        QCOMPARE(p.page->status().text().value_or(QString()).contains("will take effect when the current transcription ends"),
                 true);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // The language is applied once engine work ends.
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("fr"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->settingsChoice().isChangingModel(), 10000); // the change has run to its end
        // The model change applied after the run reaches both the service and the engine it made.
        QCOMPARE(p.page->transcriptionService().engineHost().currentModel(), SpeechModel::tiny);
        QCOMPARE(p.engines->lastEngine->model, SpeechModel::tiny);
    }

    void aLanguageChosenDuringAnyEngineWorkAppliesWhenItEnds()
    {
        Page p;
        p.open();
        // Resume and Skip go through the same gate as Transcribe.
        QVERIFY(p.page->gate().beginEngineWork());
        p.page->settingsChoice().changeLanguage("uk");
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("en"));
        // Ending the work applies the waiting language at once, so the checks below need no wait.
        p.page->gate().endEngineWork();
        QCOMPARE(p.page->transcriptionService().engineHost().currentLanguage(), QString("uk"));
        QCOMPARE(toolbar(p).languageButton()->text(), QString("🇺🇦  Ukrainian"));
    }

    void aFileWithAnUnsavedEditIsNotTranscribedWithoutAsking()
    {
        Page p;
        p.open();
        seeLanguageHint(p);
        const QStringList files = addThreeRecordings(p, false);
        p.stores.find(StoreNames::kTranscriptions)->put(getFileKey(files[0]), "[00:00:00] An old text.");
        QCoro::waitFor(p.page->opening().openFile(files[0]));
        QVERIFY(p.page->editing().startEditing());
        // The text is changed but not saved, so the edit is left unsaved.
        p.page->editing().document()->setPlainText("[00:00:00] A corrected text.");
        p.page->library().setTickedFiles({files[0]});
        // The Unsaved Changes dialog has three buttons; 2, the third, is Cancel.
        p.platform.dialogs->answers.enqueue(2); // Cancel
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        QTRY_VERIFY(!p.page->gate().isEngineWorkRunning());
        QCOMPARE(p.platform.dialogs->shown.last().title, QString("Unsaved Changes"));
        // Cancel leaves the editor open with the user's text.
        QVERIFY(p.page->review().isEditing());
        QVERIFY(p.engines->lastEngine); // prepared when the page opened
        // The engine got no audio, so the ticked file was not transcribed.
        QCOMPARE(p.engines->lastEngine->audioPaths.size(), 0);
    }

    void aDownloadFailingTwiceThenSucceeding()
    {
        Page p;
        // The tiny model is served by a loopback server that fails three times first.
        QByteArray model(int(modelInfo(SpeechModel::tiny).minimumBytes + 4096), '\0');
        int requests = 0;
        TestHttpServer server([&](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            // The first three requests get a 404, and every request after them gets the model.
            if (++requests <= 3) {
                response.status = 404;
                response.body = "Entry not found";
            } else {
                response.body = model;
            }
            return response;
        });
        // The SHA-1 of exactly these bytes is set as the tiny model's expected hash, so the fourth
        // response is accepted.
        const QString sha1 = QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha1).toHex());
        p.adjust = [&](TranscriptionService::Options &options) {
            options.modelBaseUrl = server.url("/models");
            options.modelSha1["tiny"] = sha1;
        };
        p.open();
        seeLanguageHint(p);
        addThreeRecordings(p);
        p.page->library().setTickedFiles({p.root() + "/one.wav"});
        emit toolbar(p).qualityMenu()->activated(0); // tiny, not on disk: the engine waits for the next run
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->settingsChoice().isChangingModel(), 10000);
        // The tiny model is current even though it is not on disk yet; the download happens when
        // the run needs it.
        QCOMPARE(p.page->transcriptionService().engineHost().currentModel(), SpeechModel::tiny);
        QTest::mouseClick(toolbar(p).transcribeButton(), Qt::LeftButton);
        // The first check downloads and fails, then the sheet's own attempt;
        // its Retry tries again in the same sheet, never over it.
        QPointer<ModelDownloadSheet> sheet;
        // Request 1 is the run's check and request 2 the sheet's own attempt, so the sheet first
        // fails; Retry makes request 3, which fails again, and the second Retry makes request 4,
        // which succeeds.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTRY_VERIFY_WITH_TIMEOUT((sheet = p.page->findChild<ModelDownloadSheet *>()) &&
                                         sheet->state() == ModelDownloadSheet::State::Failed,
                                     20000);
            // Each round finds one sheet only, proving that Retry reuses it rather than stacking a
            // new one.
            QCOMPARE(p.page->findChildren<ModelDownloadSheet *>().size(), 1);
            // The sheet names the exact file address it tried and the folder the model goes into.
            QCOMPARE(sheet->findChild<QLabel *>("sheetSource")->text(),
                     "From: " + server.url("/models/ggml-tiny.bin").toString());
            QCOMPARE(sheet->findChild<QLabel *>("sheetTarget")->text(),
                     "Into: " + p.home.path() + "/.local/share/Quenlith/whisper_models");
            // Clicking Retry in the failed sheet starts the next attempt.
            for (QPushButton *button : sheet->findChildren<QPushButton *>())
                if (button->text() == "Retry")
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // No message box repeats what the sheet already said about the failure.
        QVERIFY(p.platform.dialogs->shown.isEmpty()); // no second box about the same failure
        // Four requests in all: three failures and the download that worked.
        QCOMPARE(requests, 4);
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(p.root() + "/one.wav")));
        // After the download, its progress dialog closes without being asked to.
        QTRY_VERIFY(!p.page->findChild<ModelDownloadDialog *>()); // the progress dialog closed itself
    }

    void missingSpeakerModelsAreFetchedThroughTheirSheetBeforeTheRun()
    {
        Page p;
        const QList<SpeakerFile> files = standInSpeakerFiles();
        // While serve is false every request gets a 404, so the app is offline.
        bool serve = false;
        QStringList asked;
        TestHttpServer server([&](const TestHttpServer::Request &request) {
            // Each requested path is recorded, so the test can later check what Retry asked for.
            asked << request.path;
            TestHttpServer::Response response;
            // When serving, a body is set only for paths that match a published file's name.
            response.status = serve ? 200 : 404;
            for (const SpeakerFile &file : files)
                if (serve && "/" + file.published.name.toUtf8() == request.path)
                    response.body = file.bytes;
            return response;
        });
        transcribeOneWithSpeakerModelsFrom(p, served(files, server));

        // Offline: the sheet says which file failed, where both come from and go.
        QPointer<SpeakerModelSheet> sheet;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = p.page->findChild<SpeakerModelSheet *>()) &&
                                     sheet->state() == SpeakerModelSheet::State::Failed,
                                 20000);
        // Speaker models go into their own folder under the app's data in the home folder.
        const QString folder = p.home.path() + "/.local/share/Quenlith/speaker_models";
        // The sheet's detail label is read again after each step, because its text changes.
        auto detail = [&] { return sheet->findChild<QLabel *>("sheetDetail")->text(); };
        // The first file is the one named in the failure, with the HTTP status the server gave.
        QVERIFY2(detail().startsWith(files[0].published.name + ": the server answered HTTP 404"), qPrintable(detail()));
        // The source label lists the addresses of both files.
        const QString source = sheet->findChild<QLabel *>("sheetSource")->text();
        for (const SpeakerFile &file : files)
            QVERIFY2(source.contains(server.url("/" + file.published.name).toString()), qPrintable(source));
        QCOMPARE(sheet->findChild<QLabel *>("sheetTarget")->text(), "Into: " + folder);
        // The run has not gone on while the sheet is open.
        QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(p.root() + "/one.wav")));

        // A file of another kind is refused by its name; a right one is put in place.
        const QString wrong = p.media.path() + "/voices.onnx";
        // The file has the .onnx extension but not a speaker model's name, and its name alone gets
        // it refused.
        writeAll(wrong, "not a model");
        // The fake file chooser gives queued paths in order, one for each Choose click.
        p.platform.fileChooser->files.enqueue(wrong);
        QTest::mouseClick(buttonOf(*sheet, "Choose Model File…"), Qt::LeftButton);
        QTRY_VERIFY(detail().startsWith("voices.onnx is not one of the speaker models"));
        // The chooser was asked for .onnx files.
        QVERIFY(p.platform.fileChooser->lastExtensions.contains("onnx"));
        const QString segmentation = p.media.path() + "/segmentation.onnx";
        // A file holding the first model's bytes is offered under the name segmentation.onnx.
        writeAll(segmentation, files[0].bytes);
        p.platform.fileChooser->files.enqueue(segmentation);
        QTest::mouseClick(buttonOf(*sheet, "Choose Model File…"), Qt::LeftButton);
        // Once it is accepted the sheet names the file still missing.
        QTRY_VERIFY(detail().startsWith("segmentation.onnx is in place. Still missing: " + files[1].published.name + "."));
        // The accepted file is copied into the speaker models folder under its published name.
        QCOMPARE(readAll(folder + "/" + files[0].published.name), files[0].bytes);

        // Online again: Retry fetches only what is missing, and the run goes on.
        serve = true;
        // Cleared so that only the requests made after Retry are compared.
        asked.clear();
        QTest::mouseClick(buttonOf(*sheet, "Retry"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // Retry asked only for the second file, since the first was already in place.
        QCOMPARE(asked, QStringList{"/" + files[1].published.name});
        QCOMPARE(readAll(folder + "/" + files[1].published.name), files[1].bytes);
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(p.root() + "/one.wav")));
        // The sheet closes once the run goes on.
        QVERIFY(!p.page->findChild<SpeakerModelSheet *>());
    }

    void cancellingTheSpeakerModelDownloadStartsNoRun()
    {
        Page p;
        const QList<SpeakerFile> files = standInSpeakerFiles();
        TestHttpServer server([&](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            // Every request gets the first file's bytes, whatever file it asks for.
            response.body = files[0].bytes;
            // The server stops sending halfway through the body, so the download stays in
            // progress.
            response.stallAt = 0.5;
            return response;
        });
        transcribeOneWithSpeakerModelsFrom(p, served(files, server));
        QPointer<SpeakerModelSheet> sheet;
        // " of " in the percent label means bytes are arriving, so Cancel lands mid-download.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = p.page->findChild<SpeakerModelSheet *>()) &&
                                     sheet->findChild<QLabel *>("sheetPercent")->text().contains(" of "),
                                 20000);
        QCOMPARE(sheet->accessibleName(), QString("Downloading Speaker Models"));
        QTest::mouseClick(buttonOf(*sheet, "Cancel"), Qt::LeftButton);
        // The QPointer becomes null once the sheet is deleted.
        QTRY_VERIFY(!sheet);
        // Cancelling the download ends the engine work without a run.
        QTRY_VERIFY(!p.page->gate().isEngineWorkRunning());
        QVERIFY(!p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(p.root() + "/one.wav")));
        // What came is kept, to go on from the next time.
        const QString part = p.home.path() + "/.local/share/Quenlith/speaker_models/" + files[0].published.name + ".part";
        // The partial download stays on disk under a .part name with some bytes in it.
        QVERIFY(QFileInfo(part).size() > 0);
    }

    void theSheetsRetryShowsItsOwnProgressDialog()
    {
        Page p;
        // The first request fails at once; the sheet's attempt then hangs part way.
        int requests = 0;
        TestHttpServer server([&](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            // Only the first request fails; every later one sends a body sized for the tiny model
            // and stalls at 30 percent.
            if (++requests == 1) {
                response.status = 404;
                response.body = "Entry not found";
            } else {
                response.body = QByteArray(int(modelInfo(SpeechModel::tiny).minimumBytes + 4096), '\0');
                response.stallAt = 0.3;
            }
            return response;
        });
        p.adjust = [&](TranscriptionService::Options &options) { options.modelBaseUrl = server.url("/models"); };
        // No hash is set here, because the download is never allowed to finish.
        transcribeOneWithTheTinyModelMissing(p);
        // The failed first attempt's dialog closes while the sheet's attempt
        // is already under way; that attempt gets a dialog of its own.
        QPointer<ModelDownloadDialog> first;
        // The first dialog belongs to the failed first attempt and is held in a QPointer to see it
        // go.
        QTRY_VERIFY((first = p.page->downloadWatcher().dialog()));
        // Two requests and a sheet mean the sheet's own attempt is under way.
        QTRY_VERIFY_WITH_TIMEOUT(p.page->findChild<ModelDownloadSheet *>() && requests == 2, 10000);
        // The first dialog has been deleted, and the dialog shown now is the sheet attempt's own.
        QTRY_VERIFY(!first && p.page->downloadWatcher().dialog());
        QVERIFY(p.page->transcriptionService().engineHost().isDownloadingModel());
        // Cancelling the stalled download closes that dialog and turns the sheet back to failed.
        p.page->transcriptionService().engineHost().cancelModelDownload();
        QTRY_VERIFY(!p.page->downloadWatcher().dialog());
        auto *sheet = p.page->findChild<ModelDownloadSheet *>();
        QTRY_COMPARE(sheet->state(), ModelDownloadSheet::State::Failed);
        // The sheet is a dialog that holds the focus: Tab goes round inside it,
        // focus sent behind it comes back, and Escape cancels.
        auto *overlay = qobject_cast<PageOverlay *>(sheet->parentWidget());
        // The sheet's parent overlay is what assistive technology sees as the dialog.
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(overlay);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QString("Download Failed"));
        // Focus moves into the overlay when the sheet shows.
        QTRY_VERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        // Eight Tab presses never move focus out of the overlay.
        for (int press = 0; press < 8; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        }
        // Focus sent to a control behind the overlay comes back inside it.
        toolbar(p).transcribeButton()->setFocus();
        QTRY_VERIFY(overlay->isAncestorOf(QApplication::focusWidget()));
        // Escape in the sheet cancels it and ends the run.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!p.page->gate().isEngineWorkRunning()); // Escape ends the run: nothing asked again
        // No message box follows the cancel.
        QVERIFY(p.platform.dialogs->shown.isEmpty());
    }

    void offlineAModelFileChosenByHandIsCheckedThenInstalled()
    {
        Page p;
        // Nothing can be downloaded: the repository answers 404 to everything.
        const QByteArray model(int(modelInfo(SpeechModel::tiny).minimumBytes + 4096), '\7');
        // Every request gets a 404, so the model can come only from a file the user chooses.
        TestHttpServer server([&](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            response.status = 404;
            response.body = "Entry not found";
            return response;
        });
        p.adjust = [&](TranscriptionService::Options &options) {
            options.modelBaseUrl = server.url("/models");
            // The expected SHA-1 is that of the model's bytes, all set to 7.
            options.modelSha1["tiny"] = QString::fromLatin1(QCryptographicHash::hash(model, QCryptographicHash::Sha1).toHex());
        };
        transcribeOneWithTheTinyModelMissing(p);
        QPointer<ModelDownloadSheet> sheet;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = p.page->findChild<ModelDownloadSheet *>()) &&
                                     sheet->state() == ModelDownloadSheet::State::Failed,
                                 20000);
        // Unlike buttonOf, this matches hidden buttons too and returns the first button with the
        // text, or null.
        auto button = [&](const QString &text) {
            for (QPushButton *candidate : sheet->findChildren<QPushButton *>())
                if (candidate->text() == text)
                    return candidate;
            return static_cast<QPushButton *>(nullptr);
        };
        // Open Folder opens the models folder in the file manager.
        QTest::mouseClick(button("Open Folder"), Qt::LeftButton);
        QTRY_COMPARE(p.platform.fileManager->opened, QStringList({p.home.path() + "/.local/share/Quenlith/whisper_models"}));

        // A file that is not the published model is refused and nothing is installed.
        const QString wrong = p.media.path() + "/ggml-tiny (other).bin";
        // Same size and a name close to the right one, but different bytes, so the hash check
        // refuses it.
        writeAll(wrong, QByteArray(model.size(), '\1'));
        p.platform.fileChooser->files.enqueue(wrong);
        QTest::mouseClick(button("Choose Model File…"), Qt::LeftButton);
        QTRY_VERIFY(sheet->findChild<QLabel *>("sheetDetail")->text().contains("is not the published tiny model"));
        // After the refusal the sheet stays failed.
        QCOMPARE(sheet->state(), ModelDownloadSheet::State::Failed);
        QVERIFY(!QFileInfo::exists(p.home.path() + "/.local/share/Quenlith/whisper_models/ggml-tiny.bin"));
        // The chooser was asked for .bin files.
        QVERIFY(p.platform.fileChooser->lastExtensions.contains("bin"));

        // The right one is copied into place and the run goes on.
        const QString right = p.media.path() + "/ggml-tiny.bin";
        // These are the bytes whose hash was set, so this file passes.
        writeAll(right, model);
        p.platform.fileChooser->files.enqueue(right);
        QTest::mouseClick(button("Choose Model File…"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->gate().isEngineWorkRunning(), 60000);
        // The chosen file is copied under the published name in the models folder.
        QCOMPARE(readAll(p.home.path() + "/.local/share/Quenlith/whisper_models/ggml-tiny.bin"), model);
        QVERIFY(QFileInfo::exists(right)); // the chosen file is left where it was
        // The run went on to transcribe one.wav with the installed model.
        QVERIFY(p.stores.find(StoreNames::kTranscriptions)->containsKey(getFileKey(p.root() + "/one.wav")));
    }

    void cancellingADownloadAfterConfirming()
    {
        Page p;
        TestHttpServer server([&](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            // A body sized for the tiny model that stops at 30 percent, so the download never
            // completes.
            response.body = QByteArray(int(modelInfo(SpeechModel::tiny).minimumBytes + 4096), '\0');
            response.stallAt = 0.3; // a third, then nothing more
            return response;
        });
        p.adjust = [&](TranscriptionService::Options &options) { options.modelBaseUrl = server.url("/models"); };
        p.open();
        // No Transcribe press here; only the model is switched to tiny.
        emit toolbar(p).qualityMenu()->activated(0);
        QTRY_VERIFY_WITH_TIMEOUT(!p.page->settingsChoice().isChangingModel(), 10000);
        QCOMPARE(p.page->transcriptionService().engineHost().currentModel(), SpeechModel::tiny);
        // Starts true, so reading false later can only come from ensureModelExists.
        bool present = true;
        // The coroutine lambda is called at once and its task is not awaited; the test reads its
        // result through `present`.
        [](TranscriptionService &service, bool &out) -> QCoro::Task<> {
            out = co_await service.engineHost().ensureModelExists();
        }(p.page->transcriptionService(), present);
        // Checking for the model starts the download, which opens the progress dialog.
        QTRY_VERIFY(p.page->downloadWatcher().dialog());
        // While the download runs, the Transcribe button shows its state.
        QVERIFY(toolbar(p).transcribeButton()->text() == "Downloading...");
        // Escape on the overlay asks whether to stop; answer 1 keeps downloading.
        p.platform.dialogs->answers.enqueue(1); // Keep Downloading
        QTest::keyClick(p.page->findChild<PageOverlay *>(), Qt::Key_Escape);
        // Keep Downloading leaves the download running.
        QVERIFY(p.page->transcriptionService().engineHost().isDownloadingModel());
        // The second Escape gets answer 0, Stop Download.
        p.platform.dialogs->answers.enqueue(0); // Stop Download
        QTest::keyClick(p.page->findChild<PageOverlay *>(), Qt::Key_Escape);
        QTRY_VERIFY(!p.page->transcriptionService().engineHost().isDownloadingModel());
        // A stopped download makes ensureModelExists report the model as absent.
        QTRY_VERIFY(!present);
        QTRY_VERIFY(!p.page->downloadWatcher().dialog());
    }

    void contextMenuRevealsAndRemoves()
    {
        Page p;
        p.open();
        const QStringList files = addThreeRecordings(p);
        // files[1] is opened so that it is the shown file when it is later removed.
        QCoro::waitFor(p.page->opening().openFile(files[1]));
        // The menu is for files[0], not for the shown file.
        p.page->contextMenus().showForFile(QPoint(0, 0), files[0]);
        QVERIFY(chooseInOpenMenu(*p.page, "Show in File Manager"));
        // Show in File Manager reveals the file itself.
        QTRY_COMPARE(p.platform.fileManager->revealed, QStringList({files[0]}));
        p.page->contextMenus().showForRootFolder(QPoint(0, 0), p.root());
        // For the root folder the same entry opens the folder instead of revealing it.
        QVERIFY(chooseInOpenMenu(*p.page, "Show in File Manager"));
        QTRY_COMPARE(p.platform.fileManager->opened, QStringList({p.root()}));
        // Delete removes the focused file; the shown file's removal empties the review pane.
        p.pane().view()->setFocus();
        // The current index is set on the focused view, and Delete acts on that row.
        p.pane().view()->setCurrentIndex(p.rowOf("two.wav"));
        QTest::keyClick(p.pane().view(), Qt::Key_Delete);
        // The removed file leaves the queue, so two entries remain.
        QCOMPARE(p.page->transcriptionService().queue().size(), 2);
        // Removing the shown file empties the review pane.
        QCOMPARE(p.page->review().shownFile(), std::nullopt);
        // The removed file is no longer ticked.
        QVERIFY(!p.page->library().tickedFiles().contains(files[1]));
        QVERIFY(QFileInfo::exists(files[1])); // the file itself stays
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TranscriptionRunTest)
#include "TranscriptionRunTest.moc"
