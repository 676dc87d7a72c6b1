"""The base of the real-window tests: one desktop for the whole test program
and the app started in it with a fresh home folder."""

import atexit
import tempfile
import unittest

from app import QuenlithApp
from session import DesktopSession, SCREEN_SIZE
import fixtures


class DesktopTestCase(unittest.TestCase):
    # One desktop serves the whole run: the accessibility library keeps the
    # first bus it found for the life of the process.
    desktop = None
    # The screen of the desktop, for the whole test program.
    screen_size = SCREEN_SIZE

    @classmethod
    def setUpClass(cls):
        if DesktopTestCase.desktop is None:
            DesktopTestCase.desktop = DesktopSession(screen_size=cls.screen_size).__enter__()
            atexit.register(DesktopTestCase.desktop.close)

    def new_home(self):
        """A fresh home folder of a returning user."""
        return fixtures.returning_user_home(tempfile.mkdtemp(prefix="home-", dir=self.desktop.root))

    def start_app(self, home=None):
        """The app of a returning user (in `home` when given), its workspace
        shown with the engine prepared; stopped when the test ends."""
        app = QuenlithApp(self.desktop, home or self.new_home()).start()
        self.addCleanup(app.stop)
        return app.wait_for_workspace()
