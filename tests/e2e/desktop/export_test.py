"""Exporting from the real window: a folder of three transcribed lessons
(with summaries and English translations in the stores) added through the
folder dialog, all ticked, the export dialog opened from the toolbar with
every kind ticked, and the files with their metadata.json on disk."""

import json
import os
import sys
import tempfile
import unittest
from urllib.parse import unquote, urlparse

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from app import QuenlithApp  # noqa: E402
from desktop_case import DesktopTestCase  # noqa: E402
from session import wait_until  # noqa: E402
import fixtures  # noqa: E402


class ExportTest(DesktopTestCase):
    def test_three_lessons_exported_with_all_five_kinds(self):
        work = tempfile.mkdtemp(prefix="export-", dir=self.desktop.root)
        home = fixtures.returning_user_home(os.path.join(work, "home"))
        lessons = fixtures.transcribed_lessons(home, work)
        opener = fixtures.recording_file_manager(work)
        app = QuenlithApp(self.desktop, home, {"PATH": opener + ":" + self.desktop.environment["PATH"]}).start()
        self.addCleanup(app.stop)
        app.wait_for_workspace()

        app.add_folder(lessons)
        names = [name for name, _ in fixtures.LESSONS]
        wait_until("the lessons", lambda: sorted(app.listed_names()) == sorted(names))
        # The folder's tick is a three-state check box: partly ticked with one file.
        every = app.window.wait_for("check box", "Select all files")
        app.tick(names[:1])
        wait_until("all files partly ticked", lambda: every.mixed and not every.checked, 5)
        every.press()
        wait_until("all files ticked", lambda: every.checked and not every.mixed, 5)

        dialog = app.open_export_dialog()
        self.assertIsNotNone(dialog.find("label", "Export 3 files"))
        for kind in ("Subtitles", "Summary", "Translation"):
            card = dialog.wait_for("check box", kind)
            card.press()
            wait_until("%s ticked" % kind, lambda: card.checked, 5)
        self.assertTrue(dialog.find("check box", "Transcript").checked)
        self.assertTrue(dialog.find("check box", "Include Timestamps").checked)
        # Subtitles stay SubRip unless the web's format is asked for; JSON is offered, not ticked.
        self.assertFalse(dialog.wait_for("check box", "WebVTT for the Web").checked)
        self.assertFalse(dialog.find("check box", "JSON").checked)
        dialog.wait_for("push button", "Export").press()

        # Each lesson's folder beside it holds the five kinds and metadata.json.
        def folder_of(name):
            return os.path.join(lessons, os.path.splitext(name)[0] + "_quenlith")

        def expected_files(name):
            base = os.path.splitext(name)[0]
            return sorted([base + "_transcription_uk.txt", base + ".uk.srt", base + "_summary_en.txt",
                           base + "_translation_en.txt", base + ".en.srt", "metadata.json"])

        def all_written():
            return all(os.path.isdir(folder_of(name)) and sorted(os.listdir(folder_of(name))) == expected_files(name)
                       for name in names)

        wait_until("the exported files", all_written, 30)
        app.window.wait_for("label", "Exported 3 translation SRT file(s)!")
        self.assertIsNotNone(app.window.find("push button", "Open Folder"))

        for name in names:
            folder = folder_of(name)
            base = os.path.splitext(name)[0]
            with open(os.path.join(folder, "metadata.json"), encoding="utf-8") as source:
                text = source.read()
            metadata = json.loads(text)
            self.assertIn(metadata["file_id"], {fixtures.file_key(os.path.join(lessons, name)),
                                                fixtures.file_key(os.path.realpath(os.path.join(lessons, name)))})
            self.assertEqual(list(metadata), ["file_id", "duration_seconds", "ai_features"])
            self.assertEqual(metadata["duration_seconds"], 4.0)
            self.assertIn('"duration_seconds": 4.0,\n', text)
            self.assertEqual(metadata["ai_features"], {"summary_active": True, "translation_active": True,
                                                       "transcription_active": True})
            with open(os.path.join(folder, base + "_transcription_uk.txt"), encoding="utf-8") as source:
                self.assertEqual(source.read(), "[00:00:00] uk, lesson %s.\n[00:00:04] %s" % (name, fixtures.SCRIPT))
            with open(os.path.join(folder, base + ".en.srt"), encoding="utf-8") as source:
                self.assertEqual(source.read(), "1\n00:00:00,000 --> 00:00:04,000\nEnglish, lesson %s.\n\n"
                                 "2\n00:00:04,000 --> 00:00:07,000\n%s\n\n" % (name, fixtures.SCRIPT))
            with open(os.path.join(folder, base + "_summary_en.txt"), encoding="utf-8") as source:
                self.assertTrue(source.read().endswith("\n\nThe lesson %s in short." % name))

        # The export folder was shown once, in the desktop's file manager.
        with open(os.path.join(work, "opened.txt")) as opened:
            shown = opened.read().split()
        self.assertEqual(len(shown), 1, shown)
        self.assertIn(unquote(urlparse(shown[0]).path), {folder_of(name) for name in names})


if __name__ == "__main__":
    unittest.main(verbosity=2)
