"""A private desktop for one run of the real app: a D-Bus session bus, an X
server (Xvfb), the accessibility bus and a stand-in settings portal, all
started here and stopped when the session ends. Nothing of the user's own
desktop is touched: every program gets an environment built from scratch."""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ACCESSIBILITY_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SCREEN_SIZE = (1280, 800)
PORTAL_SERVICE = "org.freedesktop.portal.Desktop"
NOTIFICATIONS_SERVICE = "org.freedesktop.Notifications"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
PORTAL_CONTROL = "org.quenlith.test.PortalControl"


class SessionError(RuntimeError):
    pass


def wait_until(what, condition, timeout=30.0, interval=0.1):
    """Polls condition() until it returns something true and returns that; fails
    with `what` in the message when the timeout passes first."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise SessionError("timed out waiting for " + what)
        time.sleep(interval)


def _read_line(stream, what, timeout=20.0):
    """Reads one line from a pipe without hanging on a program that died."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise SessionError("no answer from " + what)
    line = stream.readline()
    if not line:
        raise SessionError(what + " ended before it was ready")
    return line.decode().strip() if isinstance(line, bytes) else line.strip()


class DesktopSession:
    """Starts the desktop's services; `environment` is what a program started
    inside the session needs. Use as a context manager."""

    def __init__(self, color_scheme=2, screen_size=SCREEN_SIZE):
        self.screen_size = screen_size
        self.root = tempfile.mkdtemp(prefix="quenlith-desktop-")
        self.runtime = os.path.join(self.root, "run")
        os.mkdir(self.runtime, 0o700)
        self._processes = []
        self._logs = []
        self.environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": self.runtime,
            "HOME": self.root,
        }
        self._initial_scheme = color_scheme
        self.display = None
        self.portal = None
        self.notifications = None

    def __enter__(self):
        try:
            self._start_bus()
            self._start_x_server()
            self._start_window_manager()
            self._start_accessibility_bus()
            self._start_portal()
            self.portal = _PortalControl(self)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    # -- programs ---------------------------------------------------------

    def spawn(self, name, arguments, environment=None, **options):
        """Starts a program inside the session; its output goes to a log file
        that `log(name)` reads back."""
        log_path = os.path.join(self.root, name + ".log")
        log = open(log_path, "wb")
        self._logs.append(log)
        process = subprocess.Popen(
            arguments,
            env=environment or self.environment,
            stdout=options.pop("stdout", log),
            stderr=log,
            stdin=subprocess.DEVNULL,
            start_new_session=True,
            **options,
        )
        self._processes.append(process)
        return process

    def log(self, name):
        with open(os.path.join(self.root, name + ".log"), "rb") as log:
            return log.read().decode(errors="replace")

    def stop(self, process, timeout=10):
        """Ends a program started here, with whatever it started in turn (each
        one leads a process group of its own)."""
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        try:
            os.killpg(process.pid, signal.SIGTERM)  # helpers it left behind
        except ProcessLookupError:
            pass

    def close(self):
        for process in reversed(self._processes):
            self.stop(process)
        self._processes.clear()
        for log in self._logs:
            log.close()
        if os.environ.get("QUENLITH_KEEP_DESKTOP"):
            print("desktop session kept in", self.root, file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # -- services ---------------------------------------------------------

    def _start_bus(self):
        bus = self.spawn(
            "dbus",
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE,
        )
        address = _read_line(bus.stdout, "dbus-daemon")
        bus.stdout.close()
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_x_server(self):
        reader, writer = os.pipe()
        width, height = self.screen_size
        self.spawn(
            "xvfb",
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(writer,),
        )
        os.close(writer)
        with os.fdopen(reader) as stream:
            number = _read_line(stream, "Xvfb")
        self.display = ":" + number
        self.environment["DISPLAY"] = self.display

    def _start_window_manager(self):
        # A window manager gives the main window back the keyboard focus when a
        # dialog closes, as on a desktop; this one shows every main window
        # full-screen without decorations.
        self.spawn("wm", ["matchbox-window-manager", "-use_titlebar", "no", "-use_cursor", "no"])
        wait_until("the window manager", lambda: self._root_property("_NET_SUPPORTING_WM_CHECK"))

    def _root_property(self, name):
        result = subprocess.run(["xprop", "-root", name], env=self.environment, capture_output=True, text=True)
        return result.returncode == 0 and "not found" not in result.stdout

    def _start_accessibility_bus(self):
        self.spawn("at-spi", [ACCESSIBILITY_LAUNCHER, "--launch-immediately"])
        wait_until("the accessibility bus", lambda: self._bus_has("org.a11y.Bus"))

    def _start_portal(self):
        self.spawn("portal", ["/usr/bin/python3", os.path.join(HERE, "fake_portal.py"), str(self._initial_scheme)])
        wait_until("the settings portal", lambda: self._bus_has(PORTAL_SERVICE))

    def start_notifications(self):
        """Starts the stand-in notification service (once) and returns its control."""
        if self.notifications is None:
            self.spawn("notifications", ["/usr/bin/python3", os.path.join(HERE, "fake_notifications.py")])
            wait_until("the notification service", lambda: self._bus_has(NOTIFICATIONS_SERVICE))
            self.notifications = _NotificationsControl(self)
        return self.notifications

    def _bus_has(self, name):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            env=self.environment, capture_output=True, text=True,
        )
        return result.returncode == 0 and "boolean true" in result.stdout

    # -- the screen -------------------------------------------------------

    def screenshot(self, path):
        """Saves the screen as a picture (PNG for a .png path; "rgb:-" answers
        the raw pixels)."""
        result = subprocess.run(["import", "-display", self.display, "-window", "root", path],
                                env=self.environment, check=True, capture_output=True)
        return result.stdout if path.endswith(":-") else path

    def wait_until_still(self, moving_pixels=0):
        """Waits until two pictures of the screen taken one after the other
        differ in at most `moving_pixels` pixels: nothing is moving or fading
        any more but, when allowed, a busy indicator."""
        last = [self.screenshot("rgb:-")]

        def unchanged():
            now = self.screenshot("rgb:-")
            changed, last[0] = _changed_pixels(last[0], now), now
            return changed <= moving_pixels

        wait_until("a still screen", unchanged)

    def mean_lightness(self):
        """The mean lightness of the screen (0 black, 1 white)."""
        shot = self.screenshot(os.path.join(self.root, "lightness.png"))
        result = subprocess.run(
            ["convert", shot, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
            capture_output=True, text=True, check=True,
        )
        return float(result.stdout)


def _changed_pixels(before, after):
    """How many pixels two raw RGB pictures of the screen differ in."""
    row = SCREEN_SIZE[0] * 3
    changed = 0
    for start in range(0, len(after), row):
        old, new = before[start:start + row], after[start:start + row]
        if old != new:
            changed += sum(old[i:i + 3] != new[i:i + 3] for i in range(0, row, 3))
    return changed


class _PortalControl:
    """Switches the stand-in portal's colour scheme (1 dark, 2 light); the portal
    announces it with SettingChanged before it answers, as a desktop does."""

    def __init__(self, session):
        self._session = session

    def set_color_scheme(self, scheme):
        subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=" + PORTAL_SERVICE, PORTAL_PATH,
             PORTAL_CONTROL + ".SetColorScheme", "uint32:%d" % scheme],
            env=self._session.environment, check=True, capture_output=True,
        )


class _NotificationsControl:
    """Reads what the stand-in notification service was asked to show, and
    clicks a notification as the user would."""

    def __init__(self, session):
        self._session = session

    def _call(self, method, *arguments):
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=" + NOTIFICATIONS_SERVICE,
             "/org/freedesktop/Notifications", "org.quenlith.test.NotificationsControl." + method] + list(arguments),
            env=self._session.environment, check=True, capture_output=True, text=True,
        )
        return result.stdout

    def shown(self):
        """Every notification so far: dicts of app_name, app_icon, summary, body, actions and hints."""
        reply = self._call("Shown")
        return json.loads(reply[reply.index('"') + 1:reply.rindex('"')])

    def click(self, notification_id):
        self._call("Click", "uint32:%d" % notification_id)
