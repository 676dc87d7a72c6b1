"""The real Quenlith window, driven as an assistive technology drives it:
widgets are found by role and accessible name in the accessibility tree,
buttons are pressed through their Action interface, and text is typed as key
presses into the focused field."""

import os
import re

from session import SessionError, wait_until
import fixtures

_atspi = None


def atspi():
    """pyatspi, imported once the session's bus is in the environment (the
    library finds the accessibility bus through it when first used)."""
    global _atspi
    if _atspi is None:
        import warnings

        with warnings.catch_warnings():  # its own use of deprecated calls
            warnings.simplefilter("ignore")
            import pyatspi
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

        _atspi = pyatspi
    return _atspi


class Widget:
    """One node of the accessibility tree."""

    def __init__(self, node):
        self.node = node

    @property
    def name(self):
        return self.node.name

    @property
    def role(self):
        return self.node.getRoleName()

    def children(self):
        nodes = (self.node.getChildAtIndex(i) for i in range(self.node.childCount))
        return [Widget(node) for node in nodes if node is not None]  # None: gone meanwhile

    def has_state(self, state):
        return self.node.getState().contains(state)

    @property
    def focused(self):
        return self.has_state(atspi().STATE_FOCUSED)

    @property
    def checked(self):
        return self.has_state(atspi().STATE_CHECKED)

    @property
    def checkable(self):
        return self.has_state(atspi().STATE_CHECKABLE)

    @property
    def mixed(self):
        """Partly ticked (a three-state check box)."""
        return self.has_state(atspi().STATE_INDETERMINATE)

    @property
    def enabled(self):
        return self.has_state(atspi().STATE_ENABLED)

    @property
    def showing(self):
        return self.has_state(atspi().STATE_SHOWING)

    def descendants(self, role=None, name=None, showing=True):
        """Every node under this one (depth first) with that role and name;
        hidden ones (a page of a stack that is not shown) only when asked."""
        found = []
        stack = list(reversed(self.children()))
        while stack:
            widget = stack.pop()
            try:
                if showing and not widget.showing:
                    continue
                if (role is None or widget.role == role) and (name is None or _matches(widget.name, name)):
                    found.append(widget)
                stack.extend(reversed(widget.children()))
            except Exception:  # a node that went away while we walked
                continue
        return found

    def find(self, role=None, name=None, showing=True):
        matches = self.descendants(role, name, showing)
        return matches[0] if matches else None

    def wait_for(self, role=None, name=None, timeout=30.0):
        return wait_until("%s %r" % (role or "a widget", name), lambda: self.find(role, name), timeout)

    def press(self):
        action = self.node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press") if "Press" in names else 0)

    def act(self, name):
        """Does the action called `name` (as the accessibility tree names it)."""
        action = self.node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if name not in names:
            raise SessionError("%r offers %s, not %r" % (self, names, name))
        action.doAction(names.index(name))

    @property
    def selected(self):
        return self.has_state(atspi().STATE_SELECTED)

    def focus(self):
        self.node.queryComponent().grabFocus()
        wait_until("focus on %r" % self.name, lambda: self.focused, 10)

    @property
    def description(self):
        return self.node.description

    @property
    def text(self):
        text = self.node.queryText()
        return text.getText(0, text.characterCount)

    def set_text(self, value):
        """Replaces a text field's content through its editable-text interface."""
        self.node.queryEditableText().setTextContents(value)

    def caret_to_end(self):
        """Puts a text field's caret after its last character."""
        text = self.node.queryText()
        text.setCaretOffset(text.characterCount)

    @property
    def extents(self):
        box = self.node.queryComponent().getExtents(atspi().DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)


def _is_file_card(row):
    # A card describes its duration ("07:42", "1:02:03" or "--:--") first; a
    # group row counts its files ("3 files, 1 ticked").
    return bool(re.match(r"(\d+:)?\d+:\d\d|--:--", row.description or ""))


def transcript_row_name(seconds, line):
    """A transcript row as the accessibility tree names it: its time marker, then its text."""
    return "%d:%02d %s" % (seconds // 60, seconds % 60, line)


def _matches(actual, wanted):
    return wanted(actual) if callable(wanted) else actual == wanted


class Keyboard:
    """Key presses sent to the focused window through the accessibility
    registry, which replays them on the X server as real key events."""

    def type(self, text):
        registry = atspi().Registry
        for character in text:
            registry.generateKeyboardEvent(_keysym(character), None, atspi().KEY_SYM)

    def press(self, key):
        """Presses one named key: Return, Escape, Tab, BackSpace, Up, Down, Home, Menu, space or F1."""
        atspi().Registry.generateKeyboardEvent(_NAMED_KEYS[key], None, atspi().KEY_SYM)

    def press_with_control(self, character):
        """Presses Ctrl and a character key together (Ctrl+Q, ...)."""
        registry = atspi().Registry
        registry.generateKeyboardEvent(_CONTROL_MASK, None, atspi().KEY_LOCKMODIFIERS)
        try:
            registry.generateKeyboardEvent(_keysym(character), None, atspi().KEY_SYM)
        finally:
            registry.generateKeyboardEvent(_CONTROL_MASK, None, atspi().KEY_UNLOCKMODIFIERS)


_CONTROL_MASK = 1 << 2  # X's ControlMask
_NAMED_KEYS = {"Return": 0xFF0D, "Escape": 0xFF1B, "Tab": 0xFF09, "BackSpace": 0xFF08, "Up": 0xFF52, "Down": 0xFF54,
               "Home": 0xFF50, "Menu": 0xFF67, "space": 0x20, "F1": 0xFFBE}


def _keysym(character):
    code = ord(character)
    # Latin-1 characters are their own keysyms; the rest are Unicode keysyms.
    return code if 0x20 <= code <= 0xFF else 0x01000000 | code


class QuenlithApp:
    """The desktop host started in a session with its own home folder (and
    any further variables of its environment)."""

    def __init__(self, session, home, environment=None):
        self.session = session
        self.home = home
        self.environment = environment or {}
        self.keyboard = Keyboard()
        self.process = None
        self.window = None

    def start(self):
        environment = dict(self.session.environment)
        environment.update(HOME=self.home, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        environment.update(self.environment)
        self._log_name = "quenlith-%s" % os.path.basename(self.home)
        self.process = self.session.spawn(
            self._log_name, [os.path.join(fixtures.BIN, "quenlith")], environment, cwd=self.home)
        # This process reads the tree through the session's buses, never through
        # an accessibility bus named by the calling environment.
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        os.environ.update(self.session.environment)
        self.window = self.wait_for_top_level("frame", "Quenlith")
        return self

    def _application(self):
        if self.process.poll() is not None:
            raise SessionError("the app ended with %s:\n%s" % (self.process.returncode, self.log()))
        desktop = atspi().Registry.getDesktop(0)
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            try:
                # Told apart by process: an app stopped a moment ago may still be listed.
                if application is not None and application.get_process_id() == self.process.pid:
                    return Widget(application)
            except Exception:  # gone while we asked
                continue
        return None

    def top_level(self, role, name):
        """A window of the app: the main window (a frame) or a dialog."""
        application = self._application()
        if application is None:
            return None
        for window in application.children():
            try:
                if window.role == role and _matches(window.name, name) and window.showing:
                    return window
            except Exception:  # a window closing while we asked
                continue
        return None

    def wait_for_top_level(self, role, name, timeout=30.0):
        return wait_until("the %s %r" % (role, name), lambda: self.top_level(role, name), timeout)

    def answer(self, title, button):
        """Presses `button` in the message box titled `title` and waits for it to close."""
        box = self.wait_for_top_level("alert", title)
        box.wait_for("push button", button).press()
        wait_until("the %r box to close" % title, lambda: not self.top_level("alert", title), 10)

    def log(self):
        return self.session.log(self._log_name)

    def stop(self):
        if self.process:
            self.session.stop(self.process)

    # -- the main page ----------------------------------------------------

    def wait_for_workspace(self):
        """Waits for the main page's workspace with the speech engine prepared."""
        self.window.wait_for("push button", "Add Folder")
        wait_until("the engine", lambda: "Whisper service initialized successfully" in self.log())
        return self

    def add_folder(self, path):
        """Adds a folder as a keyboard user does: Add Folder, the path typed into
        the folder dialog, Return."""
        self.window.wait_for("push button", "Add Folder").press()
        self._answer_file_dialog("Select Folder", "Directory:", path)

    def _answer_file_dialog(self, title, field_name, path):
        dialog = self.wait_for_top_level("dialog", title)
        field = dialog.wait_for("text", field_name)
        field.focus()
        self.keyboard.type(path)
        try:
            wait_until("the typed path", lambda: field.text == path, 10)
        except SessionError:
            # A keystroke lost on a loaded machine (or taken by the dialog's
            # completer): the field gets the path as an assistive tool sets it.
            field.set_text(path)
            wait_until("the path set", lambda: field.text == path, 10)
        self.keyboard.press("Return")
        try:
            wait_until("the %r dialog to close" % title, lambda: not self.top_level("dialog", title), 5)
        except SessionError:
            # The Return went to the field's completer popup (it can open on a
            # loaded machine as the path is typed): the dialog's own button.
            dialog = self.top_level("dialog", title)
            if dialog is not None:
                button = next((b for b in dialog.descendants("push button") if b.name in ("Open", "Choose")), None)
                if button is not None and button.enabled:
                    button.press()
            wait_until("the %r dialog to close" % title, lambda: not self.top_level("dialog", title), 10)

    def listed_files(self):
        """The file cards of the list, in order (the group rows left out)."""
        files = self.window.find("tree", "Files")
        if files is None:
            return []
        return [row for row in files.children() if row.role == "table cell" and _is_file_card(row)]

    def listed_names(self):
        return [row.name for row in self.listed_files()]

    def choose_file(self, path):
        """Answers the file dialog as a keyboard user does: the path typed, Return."""
        self._answer_file_dialog("Select File", "File name:", path)

    def card(self, name):
        return next((row for row in self.listed_files() if row.name == name), None)

    def tick(self, names):
        """Ticks the named files as a keyboard user does: Tab into the list,
        arrow keys to each card, Space."""
        files = self._focus_list()
        for name in names:
            self._move_to(files, name)
            self.keyboard.press("space")
            wait_until("a tick on %r" % name, lambda: self._row(files, name).checked, 10)

    def open(self, name):
        """Opens the named file in the review pane as a keyboard user does:
        Tab into the list, arrow keys to its card, Return."""
        files = self._focus_list()
        self._move_to(files, name)
        self.keyboard.press("Return")
        self.window.wait_for("label", name)  # the review pane's title

    def _focus_list(self):
        files = self.window.wait_for("tree", "Files")
        self.window.wait_for("text", "Search files...").focus()
        for _ in range(10):  # the list is a few stops after the search field
            if files.focused:
                break
            before = self.focused_widget()
            self.keyboard.press("Tab")
            wait_until("the focus to move on from %r" % (before,), lambda: self.focused_widget() != before, 10)
        wait_until("the list's focus", lambda: files.focused, 5)
        return files

    def _move_to(self, files, name):
        rows = [row for row in files.children() if row.role == "table cell"]
        target = [row.name for row in rows].index(name)
        current = next(i for i, row in enumerate(rows) if row.focused)
        for _ in range(abs(target - current)):
            self.keyboard.press("Down" if target > current else "Up")
        wait_until("the focus on %r" % name, lambda: self._row(files, name).focused, 10)

    def focused_widget(self):
        """The role and name of the widget with the keyboard focus."""
        widget = next((w for w in self.window.descendants() if w.role != "table cell" and w.focused), None)
        return widget and (widget.role, widget.name)

    @staticmethod
    def _row(files, name):
        return next(row for row in files.children() if row.role == "table cell" and row.name == name)

    # -- the review pane --------------------------------------------------

    def transcript_rows(self):
        """The rows of the open transcript, in order."""
        rows = self.window.find("list", "Transcript")
        return [] if rows is None else [row for row in rows.children() if row.role == "list item"]

    def play_until_a_word_is_marked(self, row):
        """Plays until a word of the open transcript's row number `row` is
        marked as being said (its description "Saying “…”"), then pauses."""
        self.window.wait_for("push button", "Play").press()
        wait_until("a word of row %d marked" % row,
                   lambda: len(self.transcript_rows()) > row
                   and self.transcript_rows()[row].description.startswith("Saying"), 20)
        self.window.wait_for("push button", "Pause").press()
        self.window.wait_for("push button", "Play", timeout=10)

    def highlighted_rows(self):
        """The names of the highlighted rows (the transcript's selected items)."""
        return [row.name for row in self.transcript_rows() if row.selected]

    def player_position(self):
        """The player bar's position in whole seconds."""
        label = next(widget for widget in self.window.descendants("label") if widget.description == "Current position")
        seconds = 0
        for part in label.name.split(":"):
            seconds = seconds * 60 + int(part)
        return seconds

    def search(self, text):
        field = self.window.wait_for("text", "Search files...")
        field.focus()
        self.keyboard.type(text)
        wait_until("the typed search", lambda: field.text.endswith(text), 10)

    def clear_search(self):
        field = self.window.wait_for("text", "Search files...")
        field.wait_for("push button", "Clear search").press()
        wait_until("an empty search field", lambda: field.text == "", 10)

    # -- the export dialog ------------------------------------------------

    def open_export_dialog(self):
        """Presses the toolbar's Export once it is enabled and returns the
        dialog that opens over the page."""
        def pressed():
            button = self.window.find("push button", "Export")
            if button is None or not button.enabled:
                return False
            try:
                button.press()
            except Exception:  # the node was replaced while we asked: find it again
                return False
            return True

        wait_until("an enabled Export on the toolbar", pressed, 10)
        return wait_until("the export dialog", lambda: next(
            (w for w in self.window.descendants(name="Export Project") if w.role not in ("label", "heading")), None))
