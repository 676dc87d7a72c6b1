"""Speakers from the real window: an interview of two voices transcribed with
the Speakers choice on Automatic (the real speaker worker with stand-in
models), each row read out with its speaker, one speaker renamed from the
row's menu, and the subtitles exported with the new name."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_case import DesktopTestCase  # noqa: E402
from session import wait_until  # noqa: E402
import fixtures  # noqa: E402


def speakers_of(rows):
    """The speaker each row names ("0:04 Speaker 2: …" → "Speaker 2")."""
    return [row.name.split(" ", 1)[1].split(":", 1)[0] for row in rows]


class SpeakersTest(DesktopTestCase):
    def test_an_interview_is_labelled_renamed_and_exported_with_the_names(self):
        home = self.new_home()
        fixtures.place_speaker_models(home)
        interview = fixtures.make_interview(tempfile.mkdtemp(dir=self.desktop.root))
        app = self.start_app(home)
        app.add_folder(os.path.dirname(interview))
        wait_until("the interview", lambda: app.listed_names() == [fixtures.INTERVIEW])

        speakers = app.window.wait_for("push button", "Speakers: Off")
        wait_until("the speakers choice enabled", lambda: speakers.enabled, 10)
        speakers.press()
        for key in ("Down", "Down", "Down", "Return"):  # Off, One per Channel, Automatic
            app.keyboard.press(key)
        app.window.wait_for("push button", "Speakers: Automatic", timeout=5)

        app.tick([fixtures.INTERVIEW])
        app.window.wait_for("push button", "Transcribe (1)").press()
        app.answer("Default language", "Yes")
        try:
            wait_until("the transcript", lambda: "✓ Transcribed" in app.card(fixtures.INTERVIEW).description, 120)
        except Exception:
            print(app.card(fixtures.INTERVIEW).description, app.log()[-4000:])
            raise

        # Each row says who speaks it; the voices take turns as they were recorded.
        app.open(fixtures.INTERVIEW)
        try:
            rows = wait_until("the labelled rows", lambda: len(app.transcript_rows()) >= 4 and app.transcript_rows(), 30)
        except Exception:
            print([row.name for row in app.transcript_rows()], app.log()[-3000:])
            raise
        self.assertEqual(speakers_of(rows), ["Speaker 1", "Speaker 2", "Speaker 1", "Speaker 2"],
                         [row.name for row in rows])

        # Renamed from the second row's menu, opened from the keyboard.
        app.window.wait_for("push button", "Copy to Clipboard").focus()
        listing = app.window.find("list", "Transcript")
        for _ in range(12):  # Tab goes round the review pane to its rows, one stop at a time
            if listing.focused:
                break
            before = app.focused_widget()
            app.keyboard.press("Tab")
            wait_until("the focus to move on from %r" % (before,),
                       lambda: listing.focused or app.focused_widget() != before, 10)
        wait_until("the rows focused", lambda: listing.focused, 5)
        app.keyboard.press("Home")
        app.keyboard.press("Down")
        wait_until("the second row current", lambda: app.transcript_rows()[1].focused, 5)
        app.keyboard.press("Menu")
        app.keyboard.press("Down")
        app.keyboard.press("Return")
        dialog = app.wait_for_top_level("dialog", "Rename Speaker")
        field = dialog.wait_for("text")
        field.set_text("Dr. Ivanova")
        dialog.wait_for("push button", "OK").press()
        wait_until("the new name on her rows",
                   lambda: speakers_of(app.transcript_rows()) == ["Speaker 1", "Dr. Ivanova", "Speaker 1", "Dr. Ivanova"])
        app.window.wait_for("push button", "Undo")

        # Exported: the transcript says who speaks each line, WebVTT in voice spans.
        app.tick([fixtures.INTERVIEW])
        dialog = app.open_export_dialog()
        for kind in ("Subtitles", "WebVTT for the Web"):
            card = dialog.wait_for("check box", kind)
            card.press()
            wait_until("%s ticked" % kind, lambda: card.checked, 5)
        dialog.wait_for("push button", "Export").press()
        folder = os.path.join(os.path.dirname(interview), os.path.splitext(fixtures.INTERVIEW)[0] + "_quenlith")
        base = os.path.join(folder, os.path.splitext(fixtures.INTERVIEW)[0])
        wait_until("the subtitles", lambda: os.path.exists(base + ".en.vtt"), 30)
        with open(base + ".en.vtt", encoding="utf-8") as source:
            vtt = source.read()
        self.assertIn("<v Dr. Ivanova>", vtt)
        self.assertIn("<v Speaker 1>", vtt)
        transcript = next(name for name in os.listdir(folder) if name.endswith(".txt"))
        with open(os.path.join(folder, transcript), encoding="utf-8") as source:
            lines = [line for line in source.read().splitlines() if line.startswith("[")]
        self.assertEqual([line.split("] ", 1)[1].split(":", 1)[0] for line in lines],
                         ["Speaker 1", "Dr. Ivanova", "Speaker 1", "Dr. Ivanova"], lines)
        # The validator's parser reads it without an error, with her voice.
        reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "read-webvtt.js")
        parser = os.path.join(fixtures.BIN, "..", "test-tools", "webvtt-parser")
        read = json.loads(subprocess.run(["node", reader, parser], input=vtt, capture_output=True, text=True,
                                         check=True).stdout)
        self.assertEqual(read["errors"], [])
        self.assertIn("Dr. Ivanova", [cue["voice"] for cue in read["cues"]])
        app.stop()
        self.assertEqual(app.process.returncode, 0, app.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
