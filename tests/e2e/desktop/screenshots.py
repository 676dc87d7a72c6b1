"""Pictures of the main page in a real window, light and dark: the empty
state, the course folder of three modules added through the folder dialog, a
batch of spoken lessons being transcribed, the speech-model download, a
transcribed lesson playing in the review pane, its summary being written by a
stand-in for the local AI server, and the export dialog. Each picture is taken
in a fresh start of the app, as the desktop would start it.

    screenshots.py OUT_FOLDER [--size WIDTHxHEIGHT] [--scale FACTOR] [SCENE...]

SCENE names some of main-page, running-batch, model-download, review,
summary and export (all of them when none is named). With --size the screen
has that size (1280x800 otherwise) and with --scale the app draws at that
scale factor; either adds the size and scale to the pictures' names
("review-light-1024x600.png", "review-dark-1920x1080@2.png").
"""

import argparse
import http.server
import json
import os
import socket
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from app import QuenlithApp, transcript_row_name  # noqa: E402
from session import DesktopSession, SCREEN_SIZE, wait_until  # noqa: E402
import fixtures  # noqa: E402

SCHEMES = {"light": 2, "dark": 1}
# Long enough that recognising one lesson takes a while (three 30-second windows).
RUNNING_LESSON_SECONDS = 90
# What busy indicators may change between two pictures of a screen at rest.
SPINNING_PIXELS = 1500
# What a playing player bar changes between two pictures: its position and seek bar.
PLAYING_PIXELS = 1500


class HeldNetwork:
    """A web proxy on the loopback interface that stands in for a network the
    model repository cannot be reached through. It turns the first request
    away (502 Bad Gateway, as a proxy does when the far side is down), holds
    the later ones without an answer, and after release() turns every request
    away. The app reaches it through https_proxy; nothing leaves the machine."""

    REFUSAL = b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"

    def __init__(self):
        self._server = socket.create_server(("127.0.0.1", 0))
        self._held = []
        self._released = False
        self.requests = 0
        threading.Thread(target=self._serve, daemon=True).start()

    @property
    def environment(self):
        return {"https_proxy": "http://127.0.0.1:%d" % self._server.getsockname()[1]}

    def _serve(self):
        while True:
            try:
                connection, _ = self._server.accept()
            except OSError:  # closed
                return
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = connection.recv(4096)
            if not chunk:
                connection.close()
                return
            request += chunk
        self.requests += 1
        if self.requests == 1 or self._released:
            connection.sendall(self.REFUSAL)
            connection.close()
        else:
            self._held.append(connection)

    def release(self):
        self._released = True
        for connection in self._held:
            connection.close()
        self._held.clear()

    def close(self):
        self.release()
        self._server.close()


# The summary the stand-in AI server writes, in pieces of a word or so.
SUMMARY = (
    "Welcome back to the watercolour course! In this lesson the teacher turns to one of the most useful skills "
    "of landscape painting: mixing convincing greens from the colours already on your palette.\n\n"
    "The method is simple and practical. You start with a warm yellow and add blue a little at a time, watching "
    "the green shift with every touch of the brush. Go too far with the blue and the green turns cold, so the "
    "lesson encourages patience and small steps rather than bold additions.\n\n"
    "To finish, the teacher suggests keeping a swatch of every mix you like, so that your favourite greens are "
    "always within reach for the next painting."
)
# Held back when the picture is taken, so that it shows the text still being written.
SUMMARY_HELD = "always within reach for the next painting."
OLLAMA_ADDRESS = ("127.0.0.1", 11434)  # the app's build setting


class WritingOllama(http.server.ThreadingHTTPServer):
    """A stand-in for the local Ollama server on its loopback port, speaking
    its protocol: /api/tags lists the Llama 3 model, and /api/generate streams
    SUMMARY as NDJSON lines, holding the last words back until release()."""

    daemon_threads = True

    def __init__(self):
        self.released = threading.Event()
        try:
            super().__init__(OLLAMA_ADDRESS, _OllamaHandler)
        except OSError as error:
            raise SystemExit("port %d is taken (%s): stop what listens there first" % (OLLAMA_ADDRESS[1], error))
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def pieces(self):
        written, held = SUMMARY[: -len(SUMMARY_HELD)], SUMMARY_HELD
        words = [word + " " for word in written.split(" ")]
        words[-1] = words[-1][:-1]
        return words, [held]

    def close(self):
        self.released.set()
        self.shutdown()
        self.server_close()


class _OllamaHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def _line(self, payload):
        data = (json.dumps(payload) + "\n").encode()
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        self.wfile.flush()

    def do_GET(self):
        if self.path != "/api/tags":
            self.send_error(404)
            return
        body = json.dumps({"models": [{"name": "llama3:8b", "model": "llama3:8b", "size": 4661224676}]}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path != "/api/generate":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        written, held = self.server.pieces()
        try:
            for piece in written:
                self._line({"model": "llama3:8b", "response": piece, "done": False})
                time.sleep(0.02)
            self.server.released.wait()
            for piece in held:
                self._line({"model": "llama3:8b", "response": piece, "done": False})
            self._line({"model": "llama3:8b", "response": "", "done": True, "done_reason": "stop"})
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the app was closed while it listened


def without_message(app):
    """Waits until the passing message of an added folder has gone."""
    wait_until("the message to go", lambda: not app.window.find(name=lambda n: n.startswith("Found ")), 15)


def settle(app):
    """Waits until the passing message has gone and the screen stands still."""
    without_message(app)
    app.session.wait_until_still()


def new_home(desktop, with_model=True):
    return fixtures.returning_user_home(tempfile.mkdtemp(prefix="home-", dir=desktop.root), with_model)


# What every start of the app adds to its environment (the scale factor).
START_ENVIRONMENT = {}


def start_app(desktop, with_model=True, environment=None, home=None):
    return QuenlithApp(desktop, home or new_home(desktop, with_model),
                       dict(START_ENVIRONMENT, **(environment or {}))).start()


def main_page(desktop, out, appearance):
    app = start_app(desktop).wait_for_workspace()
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


def find(desktop, out, appearance):
    app = open_reviewed_lesson(desktop)
    try:
        app.window.wait_for("push button", "Copy to Clipboard").focus()
        app.keyboard.press_with_control("f")
        field = app.window.wait_for("text", "Find in transcript")
        wait_until("the find field focused", lambda: field.focused, 10)
        app.keyboard.type("blue")
        app.window.wait_for("label", "1 of 2")
        app.keyboard.press("Return")
        app.window.wait_for("label", "2 of 2")
        settle(app)
        desktop.screenshot(os.path.join(out, "find-%s.png" % appearance))
    finally:
        app.stop()


def library_search(desktop, out, appearance):
    home = new_home(desktop)
    course = fixtures.make_course(tempfile.mkdtemp(dir=desktop.root))
    fixtures.course_transcripts(home, course)
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        app.add_folder(course)
        wait_until("the course with its durations", lambda: len(app.listed_files()) == len(fixtures.COURSE)
                   and not any(card.description.startswith("--:--") for card in app.listed_files()))
        app.search("cobalt")
        wait_until("the lessons that say it", lambda: app.listed_names() == ["03 Mixing a Palette.mp4",
                                                                             "01 Wet on Wet.mp4"])
        settle(app)
        desktop.screenshot(os.path.join(out, "library-search-%s.png" % appearance))
    finally:
        app.stop()


def names_only(desktop, out, appearance):
    home = new_home(desktop)
    cache = os.path.join(home, ".cache", "quenlith")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, "search"), "w") as blocker:  # no index can be kept
        blocker.write("not a folder")
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        app.add_folder(fixtures.make_course(tempfile.mkdtemp(dir=desktop.root)))
        wait_until("the course", lambda: len(app.listed_files()) == len(fixtures.COURSE))
        app.search("glaz")
        wait_until("the name's match", lambda: app.listed_names() == ["03 Glazing Layers.m4a"])
        settle(app)
        desktop.screenshot(os.path.join(out, "library-names-only-%s.png" % appearance))
    finally:
        app.stop()


def how_to(desktop, out, appearance):
    app = start_app(desktop).wait_for_workspace()
    try:
        settle(app)
        app.keyboard.press("F1")
        app.window.wait_for("label", "Listen and Correct from the Keyboard")
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "how-to-transcribe-%s.png" % appearance))
    finally:
        app.stop()


def transcribe_all(app, lessons):
    """Adds the lessons, ticks them all with the folder's tick and presses
    Transcribe, answering the one-time language question."""
    app.add_folder(lessons)
    wait_until("the lessons", lambda: len(app.listed_files()) == len(fixtures.LESSONS))
    app.window.wait_for("check box", "Select all files").press()
    app.window.wait_for("push button", "Transcribe (%d)" % len(fixtures.LESSONS)).press()
    app.answer("Default language", "Yes")


def running_batch(desktop, out, appearance):
    app = start_app(desktop).wait_for_workspace()
    try:
        transcribe_all(app, fixtures.make_lessons(tempfile.mkdtemp(dir=desktop.root), RUNNING_LESSON_SECONDS))
        first, second = (name for name, _ in fixtures.LESSONS[:2])

        def describes(name, text):
            card = app.card(name)
            return card is not None and text in card.description

        # The first lesson done, the second under way, the status bar fully out.
        wait_until("the second lesson under way",
                   lambda: describes(first, "✓ Transcribed") and describes(second, "Processing..."), 120)
        app.window.wait_for(name=lambda n: "Transcribing: " + second in n)
        desktop.wait_until_still(SPINNING_PIXELS)
        desktop.screenshot(os.path.join(out, "running-batch-%s.png" % appearance))
    finally:
        app.stop()


def model_download(desktop, out, appearance):
    network = HeldNetwork()
    app = start_app(desktop, with_model=False, environment=network.environment)
    try:
        app.window.wait_for("push button", "Add Folder")
        transcribe_all(app, fixtures.make_lessons(tempfile.mkdtemp(dir=desktop.root)))
        # The first attempt fails; the download sheet tries again, with the
        # progress dialog over it while the held connection waits.
        sheet = app.window.wait_for(name="Downloading Intelligence Model")
        app.window.wait_for("label", "Downloading Whisper Model")
        wait_until("the second attempt", lambda: network.requests == 2)
        without_message(app)
        desktop.wait_until_still(SPINNING_PIXELS)
        desktop.screenshot(os.path.join(out, "model-download-%s.png" % appearance))
        network.release()
        wait_until("the failed download", lambda: sheet.name == "Download Failed", 15)
        wait_until("the progress dialog to close", lambda: not app.window.find("label", "Downloading Whisper Model"), 10)
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "model-download-failed-%s.png" % appearance))
    finally:
        app.stop()
        network.close()


def speaker_models(desktop, out, appearance):
    network = HeldNetwork()
    home = new_home(desktop)
    fixtures.put_setting(home, "speakers", "auto")
    app = start_app(desktop, home=home, environment=network.environment).wait_for_workspace()
    try:
        interview = fixtures.make_interview(tempfile.mkdtemp(dir=desktop.root))
        app.add_folder(os.path.dirname(interview))
        wait_until("the interview", lambda: app.listed_names() == [fixtures.INTERVIEW])
        app.tick([fixtures.INTERVIEW])
        app.window.wait_for("push button", "Transcribe (1)").press()
        app.answer("Default language", "Yes")
        # The first request is turned away; Retry is held on its way.
        sheet = app.window.wait_for(name="Download Failed")
        sheet.wait_for("push button", "Retry").press()
        wait_until("the held retry", lambda: network.requests == 2)
        app.window.wait_for(name="Downloading Speaker Models")
        without_message(app)
        desktop.wait_until_still(SPINNING_PIXELS)
        desktop.screenshot(os.path.join(out, "speaker-models-%s.png" % appearance))
        network.release()
        app.window.wait_for(name="Download Failed", timeout=15)
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "speaker-models-failed-%s.png" % appearance))
    finally:
        app.stop()
        network.close()


def open_interview(app, interview):
    """Adds the interview's folder and opens it once its length is known."""
    app.add_folder(os.path.dirname(interview))
    wait_until("the interview with its duration",
               lambda: app.card(fixtures.INTERVIEW) is not None
               and app.card(fixtures.INTERVIEW).description.startswith("00:30"))
    app.open(fixtures.INTERVIEW)


def speakers(desktop, out, appearance):
    home = new_home(desktop)
    fixtures.place_speaker_models(home)
    interview = fixtures.make_interview(tempfile.mkdtemp(dir=desktop.root))
    fixtures.transcribe_with_speakers(home, interview, {1: "Dr. Ivanova"})
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        open_interview(app, interview)
        wait_until("the labelled rows", lambda: any("Dr. Ivanova:" in row.name for row in app.transcript_rows()))
        without_message(app)
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "speakers-%s.png" % appearance))
    finally:
        app.stop()


def word_mark(desktop, out, appearance):
    home = new_home(desktop)
    interview = fixtures.make_interview(tempfile.mkdtemp(dir=desktop.root))
    fixtures.transcribe(home, interview, "--precise")
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        open_interview(app, interview)
        app.play_until_a_word_is_marked(1)
        without_message(app)
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "word-mark-%s.png" % appearance))
    finally:
        app.stop()


def open_reviewed_lesson(desktop):
    """Starts the app with the transcribed lesson in its stores, adds its
    folder and opens it in the review pane; the app is returned running."""
    home = new_home(desktop)
    lesson = fixtures.make_reviewed_lesson(tempfile.mkdtemp(dir=desktop.root))
    fixtures.store_transcript(home, lesson, fixtures.REVIEWED_ROWS)
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        app.add_folder(os.path.dirname(lesson))

        def probed():
            card = app.card(fixtures.REVIEWED_LESSON)
            return card is not None and card.description.startswith("00:15")

        wait_until("the lesson with its duration", probed)
        app.open(fixtures.REVIEWED_LESSON)
    except BaseException:
        app.stop()
        raise
    return app


def review(desktop, out, appearance):
    app = open_reviewed_lesson(desktop)
    try:
        third = transcript_row_name(*fixtures.REVIEWED_ROWS[2])
        app.window.wait_for("push button", "Play").press()
        # Playing, with the third line (from 4 s to 9 s) highlighted.
        wait_until("the third line highlighted", lambda: app.highlighted_rows() == [third])
        without_message(app)
        desktop.wait_until_still(PLAYING_PIXELS)
        desktop.screenshot(os.path.join(out, "review-%s.png" % appearance))
    finally:
        app.stop()


def export_dialog(desktop, out, appearance):
    work = tempfile.mkdtemp(prefix="export-", dir=desktop.root)
    home = fixtures.returning_user_home(os.path.join(work, "home"))
    lessons = fixtures.transcribed_lessons(home, work)
    app = start_app(desktop, home=home).wait_for_workspace()
    try:
        app.add_folder(lessons)
        wait_until("the lessons", lambda: len(app.listed_files()) == len(fixtures.LESSONS))
        app.window.wait_for("check box", "Select all files").press()
        dialog = app.open_export_dialog()
        dialog.wait_for("check box", "Subtitles").press()
        wait_until("Subtitles ticked", lambda: dialog.find("check box", "Subtitles").checked, 5)
        without_message(app)
        desktop.wait_until_still()
        desktop.screenshot(os.path.join(out, "export-%s.png" % appearance))
    finally:
        app.stop()


def summary(desktop, out, appearance):
    ollama = WritingOllama()
    app = None
    try:
        app = open_reviewed_lesson(desktop)
        app.window.wait_for("page tab", "Summary").press()
        app.window.wait_for("push button", "Generate Summary").press()
        written = SUMMARY[: -len(SUMMARY_HELD)].strip()

        def shown_summary():  # the read-only text is a label to assistive technologies
            text = app.window.find("label", "Summary")
            return text.text.strip() if text else None

        wait_until("the summary written up to its last words", lambda: shown_summary() == written, 60)
        without_message(app)
        desktop.wait_until_still(SPINNING_PIXELS)  # but the blinking cursor
        desktop.screenshot(os.path.join(out, "summary-%s.png" % appearance))
    finally:
        if app:
            app.stop()
        ollama.close()


SCENES = {"main-page": main_page, "running-batch": running_batch, "model-download": model_download,
          "review": review, "summary": summary, "export": export_dialog, "how-to": how_to,
          "find": find, "library-search": library_search, "names-only": names_only,
          "speaker-models": speaker_models, "speakers": speakers, "word-mark": word_mark}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", nargs="?", default="docs/screenshots")
    parser.add_argument("scenes", nargs="*")
    parser.add_argument("--size", default=None)
    parser.add_argument("--scale", default=None)
    options = parser.parse_intermixed_args()
    out = os.path.abspath(options.out)
    scenes = options.scenes or list(SCENES)
    unknown = [scene for scene in scenes if scene not in SCENES]
    if unknown:
        sys.exit("unknown scenes: %s (known: %s)" % (", ".join(unknown), ", ".join(SCENES)))
    size = tuple(int(side) for side in options.size.split("x")) if options.size else SCREEN_SIZE
    suffix = ""
    if options.size or options.scale:
        suffix = "-%dx%d" % size + ("@" + options.scale if options.scale else "")
        if options.scale:
            START_ENVIRONMENT["QT_SCALE_FACTOR"] = options.scale
    os.makedirs(out, exist_ok=True)
    with DesktopSession(screen_size=size) as desktop:
        for appearance, scheme in SCHEMES.items():
            desktop.portal.set_color_scheme(scheme)
            for scene in scenes:
                SCENES[scene](desktop, out, appearance + suffix)
    print("Saved the pictures of %s, light and dark, in %s" % (", ".join(scenes), out))


if __name__ == "__main__":
    main()
