"""The review pane in a real window: a transcribed lesson opened from the
list, played from the player bar, and a line of its transcript chosen through
the accessibility tree, which plays from that line's time."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from app import transcript_row_name  # noqa: E402
from desktop_case import DesktopTestCase  # noqa: E402
from session import wait_until  # noqa: E402
import fixtures  # noqa: E402


class ReviewTest(DesktopTestCase):
    def open_transcribed_lesson(self):
        """The app with the reviewed lesson transcribed, listed and open in the review pane."""
        home = self.new_home()
        lesson = fixtures.make_reviewed_lesson(tempfile.mkdtemp(dir=self.desktop.root))
        fixtures.store_transcript(home, lesson, fixtures.REVIEWED_ROWS)
        app = self.start_app(home)
        app.add_folder(os.path.dirname(lesson))
        wait_until("the transcribed lesson", lambda: "✓ Transcribed" in (app.card(fixtures.REVIEWED_LESSON) or
                                                                       _Nothing).description)
        app.open(fixtures.REVIEWED_LESSON)
        wait_until("the transcript's rows", lambda: len(app.transcript_rows()) == len(fixtures.REVIEWED_ROWS))
        return app

    def test_a_line_chosen_while_playing_plays_from_its_time_and_is_highlighted(self):
        home = self.new_home()
        lesson = fixtures.make_reviewed_lesson(self.desktop.root)
        fixtures.store_transcript(home, lesson, fixtures.REVIEWED_ROWS)
        app = self.start_app(home)
        app.add_folder(os.path.dirname(lesson))

        def transcribed():
            card = app.card(fixtures.REVIEWED_LESSON)
            return card is not None and "✓ Transcribed" in card.description

        wait_until("the transcribed lesson", transcribed)
        app.open(fixtures.REVIEWED_LESSON)
        lines = [transcript_row_name(seconds, line) for seconds, line in fixtures.REVIEWED_ROWS]
        wait_until("the transcript's rows", lambda: [row.name for row in app.transcript_rows()] == lines)
        app.window.wait_for("label", lambda text: text.endswith(" • 00:15 • English"))
        self.assertEqual(app.highlighted_rows(), [lines[0]])
        # The views are page tabs, the open one selected.
        tabs = {name: app.window.find("page tab", name) for name in ("Transcript", "Summary", "Translation")}
        self.assertEqual([name for name, tab in tabs.items() if tab.selected], ["Transcript"])
        tabs["Summary"].press()
        wait_until("the summary's tab open", lambda: [name for name, tab in tabs.items() if tab.selected] == ["Summary"], 5)
        tabs["Transcript"].press()
        wait_until("the transcript's tab open", lambda: tabs["Transcript"].selected, 5)

        app.window.wait_for("push button", "Play").press()
        app.window.wait_for("push button", "Pause")
        # The highlight follows the speech: the fourth line is spoken from 9 s.
        wait_until("the fourth line highlighted", lambda: app.highlighted_rows() == [lines[3]])
        self.assertGreaterEqual(app.player_position(), 9)

        app.transcript_rows()[2].act("Toggle")
        # Back to the third line's 4 s, which playing on never reaches again;
        # a position past it comes from the player itself, playing on from there.
        wait_until("playback from the third line", lambda: 5 <= app.player_position() < 9, 10)
        self.assertEqual(app.highlighted_rows(), [lines[2]])
        self.assertIsNotNone(app.window.find("push button", "Pause"))

    def test_find_in_the_transcript_moves_the_player_to_each_match(self):
        app = self.open_transcribed_lesson()

        # "blue" is said at 4 s and at 9 s; the find ignores its case.
        app.window.wait_for("push button", "Copy to Clipboard").focus()  # the keyboard in the review pane
        app.keyboard.press_with_control("f")
        field = app.window.wait_for("text", "Find in transcript")
        wait_until("the find field focused", lambda: field.focused, 10)
        app.keyboard.type("BLUE")
        wait_until("the typed word", lambda: field.text == "BLUE", 10)
        app.window.wait_for("label", "1 of 2")
        wait_until("the player at the first match", lambda: app.player_position() == 4, 10)
        app.keyboard.press("Return")
        app.window.wait_for("label", "2 of 2")
        wait_until("the player at the next match", lambda: app.player_position() == 9, 10)
        app.keyboard.press("Escape")
        wait_until("the find bar closed", lambda: app.window.find("text", "Find in transcript") is None, 10)

    def test_a_word_found_in_the_library_opens_its_lesson_at_the_match(self):
        home = self.new_home()
        course = fixtures.make_course(tempfile.mkdtemp(dir=self.desktop.root))
        fixtures.course_transcripts(home, course)
        app = self.start_app(home)
        app.add_folder(course)
        wait_until("the course listed", lambda: len(app.listed_files()) == len(fixtures.COURSE))

        # Said in one lesson only, which is listed with where it was said.
        app.search("quinacridone")
        wait_until("the one lesson that says it", lambda: app.listed_names() == ["03 Glazing Layers.m4a"])
        card = app.card("03 Glazing Layers.m4a")
        self.assertIn("Found at 00:06: A thin glaze of quinacridone gold", card.description)

        app.open("03 Glazing Layers.m4a")
        field = app.window.wait_for("text", "Find in transcript")
        self.assertEqual(field.text, "quinacridone")
        app.window.wait_for("label", "1 of 1")
        glaze = transcript_row_name(6, "A thin glaze of quinacridone gold warms the shadows.")
        wait_until("the matching row", lambda: app.highlighted_rows() == [glaze], 10)
        wait_until("the player at its time", lambda: app.player_position() == 6, 10)

    def test_the_word_being_said_is_marked_while_playing(self):
        home = self.new_home()
        interview = fixtures.make_interview(tempfile.mkdtemp(dir=self.desktop.root))
        fixtures.transcribe(home, interview, "--precise")
        words = fixtures.exported_words(home, interview)
        app = self.start_app(home)
        app.add_folder(os.path.dirname(interview))
        wait_until("the interview", lambda: app.listed_names() == [fixtures.INTERVIEW])
        app.open(fixtures.INTERVIEW)
        app.play_until_a_word_is_marked(1)
        # The marked word is the one said at the player's position (whole seconds shown).
        position = app.player_position()
        said = [word["text"] for word in words if word["start"] <= position + 1]
        marked = next(row.description for row in app.transcript_rows() if row.description.startswith("Saying"))
        self.assertIn(marked, ["Saying “%s”" % text for text in said[-3:]], (position, said))

    def test_a_text_is_edited_saved_edited_again_left_and_edited_a_third_time(self):
        app = self.open_transcribed_lesson()

        def edit(word):
            """Edit Text, the end of the text, one word typed."""
            app.window.wait_for("push button", "Edit Text").press()
            editor = app.window.wait_for("text", "Text editor")
            editor.focus()
            editor.caret_to_end()
            app.keyboard.type(word)
            wait_until("the typed word", lambda: editor.text.endswith(word), 10)

        edit(" one")
        app.window.wait_for("push button", "Save Changes").press()
        app.window.wait_for("push button", "Edit Text")
        edit(" two")
        app.keyboard.press("Escape")  # leaves the edit: asked first, as it is unsaved
        app.answer("Unsaved Changes", "Discard Changes")
        app.window.wait_for("push button", "Edit Text")
        edit(" three")
        app.window.wait_for("push button", "Save Changes").press()
        app.window.wait_for("push button", "Edit Text")
        last = fixtures.REVIEWED_ROWS[-1][1]
        wait_until("the saved words in the last row", lambda: app.transcript_rows()[-1].name.endswith(last + " one three"))
        self.assertIsNone(app.process.poll())


class _Nothing:
    description = ""


if __name__ == "__main__":
    unittest.main(verbosity=2)
