"""The app as part of the desktop: files handed to a running window by a
second start (what a file manager's "Open With" runs), and a notification
when a batch ends while the window is in the background."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from app import QuenlithApp, atspi  # noqa: E402
from desktop_case import DesktopTestCase  # noqa: E402
from session import wait_until  # noqa: E402
import fixtures  # noqa: E402

APP_ID = "app.quenlith.Quenlith"


class DesktopIntegrationTest(DesktopTestCase):
    def test_a_second_start_hands_its_files_to_the_running_window(self):
        app = self.start_app()
        lessons = fixtures.make_lessons(tempfile.mkdtemp(dir=self.desktop.root))
        folder = os.path.join(tempfile.mkdtemp(dir=self.desktop.root), "Курс один")
        os.makedirs(folder)
        first = os.path.join(folder, "Урок 1 приветствие.mp3")
        second = os.path.join(folder, 'the "second"\nlesson.m4a')
        shutil.copyfile(os.path.join(lessons, fixtures.LESSONS[0][0]), first)
        shutil.copyfile(os.path.join(lessons, fixtures.LESSONS[1][0]), second)

        environment = dict(self.desktop.environment, HOME=app.home, QT_QPA_PLATFORM="xcb")
        started = time.monotonic()
        handed = subprocess.run([os.path.join(fixtures.BIN, "quenlith"), first, second], env=environment,
                                cwd=self.desktop.root, capture_output=True, text=True, timeout=10)
        self.assertEqual(handed.returncode, 0, handed.stderr)
        wanted = sorted(os.path.basename(path) for path in (first, second))
        wait_until("the handed files", lambda: sorted(app.listed_names()) == wanted,
                   timeout=max(0.1, 2.0 - (time.monotonic() - started)))
        self.assertEqual(app.process.poll(), None)  # one window: the running one

    def test_a_batch_that_ends_in_the_background_is_notified_and_the_notification_raises_the_window(self):
        notifications = self.desktop.start_notifications()
        app = self.start_app()
        app.add_folder(fixtures.make_lessons(tempfile.mkdtemp(dir=self.desktop.root)))
        names = [name for name, _ in fixtures.LESSONS]
        wait_until("the lessons", lambda: app.listed_names() == names)

        def transcribe(name):
            app.window.wait_for("push button", "Transcribe (1)").press()
            wait_until("the transcript of %r" % name, lambda: "✓ Transcribed" in app.card(name).description, 90)

        def active():
            return app.window.has_state(atspi().STATE_ACTIVE)

        # Watched: the status bar says it, no notification.
        app.tick(names[:1])
        app.window.wait_for("push button", "Transcribe (1)").press()
        app.answer("Default language", "Yes")
        wait_until("the first transcript", lambda: "✓ Transcribed" in app.card(names[0]).description, 90)
        app.tick(names[1:2])
        self.assertTrue(active())
        self.assertEqual(notifications.shown(), [])

        # Another window in front: one notification, with the app's icon and entry.
        other = self.desktop.spawn("other-window", ["xmessage", "-geometry", "300x100", "another window"])
        self.addCleanup(self.desktop.stop, other)
        wait_until("the app's window in the background", lambda: not active(), 10)
        transcribe(names[1])
        shown = wait_until("the notification", notifications.shown, 10)
        self.assertEqual(len(shown), 1, shown)
        self.assertEqual((shown[0]["summary"], shown[0]["body"]), ("Transcription finished", "Transcribed 1 of 1 file(s)!"))
        self.assertEqual(shown[0]["app_icon"], APP_ID)
        self.assertEqual(shown[0]["hints"].get("desktop-entry"), APP_ID)
        self.assertIn("default", shown[0]["actions"])

        # Clicking it brings the window forward.
        notifications.click(shown[0]["id"])
        wait_until("the app's window in front", active, 10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
