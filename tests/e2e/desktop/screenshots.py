"""Pictures of the main page in a real window, light and dark: the empty
state, and the course folder of three modules added through the folder
dialog. Each appearance is a fresh start of the app, as the desktop would
start it.

    screenshots.py OUT_FOLDER
"""

import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from app import QuenlithApp  # noqa: E402
from session import DesktopSession, wait_until  # noqa: E402
import fixtures  # noqa: E402

SCHEMES = {"light": 2, "dark": 1}


def settle(app):
    """Waits until the passing message has gone and the screen stands still."""
    wait_until("the message to go", lambda: not app.window.find(name=lambda n: n.startswith("Found ")), 15)
    app.session.wait_until_still()


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "docs/screenshots")
    os.makedirs(out, exist_ok=True)
    with DesktopSession() as desktop:
        for appearance, scheme in SCHEMES.items():
            desktop.portal.set_color_scheme(scheme)
            home = fixtures.returning_user_home(tempfile.mkdtemp(prefix="home-", dir=desktop.root))
            app = QuenlithApp(desktop, home).start().wait_for_workspace()
            try:
                settle(app)
                desktop.screenshot(os.path.join(out, "main-empty-%s.png" % appearance))
                app.add_folder(fixtures.make_course(tempfile.mkdtemp(dir=desktop.root)))
                wait_until("the course with its durations", lambda: len(app.listed_files()) == len(fixtures.COURSE)
                           and not any(card.description.startswith("--:--") for card in app.listed_files()))
                settle(app)
                desktop.screenshot(os.path.join(out, "main-course-%s.png" % appearance))
            finally:
                app.stop()
    print("Saved main-{empty,course}-{light,dark}.png in", out)


if __name__ == "__main__":
    main()
