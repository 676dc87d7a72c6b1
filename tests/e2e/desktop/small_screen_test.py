"""The window on a small screen (1024×600): every control of the toolbar and
of the model-download failure sheet lies whole inside it, with no sideways
scroll bar."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_case import DesktopTestCase  # noqa: E402
from app import QuenlithApp  # noqa: E402
from session import wait_until  # noqa: E402
import fixtures  # noqa: E402

WIDTH, HEIGHT = 1024, 600


class SmallScreenTest(DesktopTestCase):
    screen_size = (WIDTH, HEIGHT)

    def assertInside(self, control):
        x, y, width, height = control.extents
        self.assertTrue(width > 0 and height > 0 and x >= 0 and y >= 0 and x + width <= WIDTH and y + height <= HEIGHT,
                        "%r at %r is not inside the %dx%d screen" % (control.name, control.extents, WIDTH, HEIGHT))

    def test_the_toolbar_and_the_failure_sheet_fit(self):
        home = fixtures.returning_user_home(tempfile.mkdtemp(prefix="home-", dir=self.desktop.root), with_model=False)
        # Offline: the proxy the app must use answers nothing.
        app = QuenlithApp(self.desktop, home, {"https_proxy": "http://127.0.0.1:9"}).start()
        self.addCleanup(app.stop)
        app.window.wait_for("push button", "Add Folder")
        app.add_folder(fixtures.make_lessons(tempfile.mkdtemp(dir=self.desktop.root)))
        wait_until("the lessons", lambda: len(app.listed_files()) == len(fixtures.LESSONS))
        app.window.wait_for("check box", "Select all files").press()

        transcribe = app.window.wait_for("push button", "Transcribe (%d)" % len(fixtures.LESSONS))
        for control in (app.window.wait_for("push button", "Language and Quality: English, Balanced"),
                        app.window.find("push button", "Export"), app.window.find("push button", "Translate"),
                        app.window.find("push button", "Summarize"), transcribe):
            self.assertInside(control)
        sideways = [bar for bar in app.window.descendants("scroll bar") if bar.extents[2] > bar.extents[3]]
        self.assertEqual(sideways, [])

        transcribe.press()
        app.answer("Default language", "Yes")
        sheet = app.window.wait_for(name="Download Failed", timeout=60)
        for name in ("Open Folder", "Choose Model File…", "Cancel", "Retry"):
            self.assertInside(sheet.wait_for("push button", name))
        self.assertInside(sheet.wait_for("label", lambda name: name.startswith("Into: ")))
        # Its warning sign is a picture, not read out as text.
        self.assertEqual([widget.name for widget in sheet.descendants() if "⚠" in (widget.name or "")], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
