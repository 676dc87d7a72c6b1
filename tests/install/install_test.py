"""Installing into a prefix of its own: the programs, the helpers, the desktop
entry, the icons and the AppStream metadata land where a desktop looks for
them, both descriptions pass their validators, and the installed programs run
from a moved prefix (the engine worker found relative to them)."""

import configparser
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["QUENLITH_BUILD"]
APP_ID = "app.quenlith.Quenlith"
# What Add File accepts.
EXTENSIONS = ["mp4", "mov", "mkv", "avi", "mp3", "wav", "m4a"]


def mime_types_of(extension):
    """The types the shared MIME database gives files ending in .extension."""
    types = set()
    with open("/usr/share/mime/globs2") as globs:
        for line in globs:
            parts = line.strip().split(":")
            if len(parts) >= 3 and parts[2] == "*." + extension:
                types.add(parts[1])
    return types


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quenlith-install-")
        staged = os.path.join(cls.work, "staged")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", staged], check=True, capture_output=True)
        # Moved after installing: nothing may depend on the prefix it was installed for.
        cls.prefix = os.path.join(cls.work, "moved prefix")
        shutil.move(staged, cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_every_file_lands_in_its_place(self):
        for relative in ["bin/quenlith", "bin/quenlith-cli", "libexec/quenlith/quenlith-engine",
                         "libexec/quenlith/quenlith-quantize"]:
            self.assertTrue(os.access(self.path(relative), os.X_OK), relative)
        for relative in ["share/applications/%s.desktop" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
                         "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID] + [
                "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID) for size in (48, 128, 256)]:
            self.assertTrue(os.path.isfile(self.path(relative)), relative)
        libraries = os.listdir(self.path("lib/quenlith"))
        self.assertTrue(any(name.startswith("libquenlith-app.so") for name in libraries), libraries)

    def test_the_desktop_entry_and_the_metadata_validate(self):
        entry = self.path("share/applications/%s.desktop" % APP_ID)
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        result = subprocess.run(["appstreamcli", "validate", "--no-net",
                                 self.path("share/metainfo/%s.metainfo.xml" % APP_ID)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry)
        desktop = parser["Desktop Entry"]
        self.assertEqual(desktop["Exec"], "quenlith %F")
        self.assertEqual(desktop["Icon"], APP_ID)
        offered = set(filter(None, desktop["MimeType"].split(";")))
        for extension in EXTENSIONS:
            self.assertTrue(mime_types_of(extension) & offered, "no type of .%s among %s" % (extension, offered))

    def test_the_installed_programs_run_from_the_moved_prefix(self):
        result = subprocess.run([self.path("bin/quenlith-cli"), "--help"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("quenlith-cli transcribe", result.stdout)

        # A transcription needs the worker from libexec.
        home = os.path.join(self.work, "home")
        models = os.path.join(home, ".local/share/Quenlith/whisper_models")
        os.makedirs(models)
        subprocess.run([os.path.join(BUILD, "bin", "make-test-model"), "tiny", os.path.join(models, "ggml-tiny.bin")],
                       check=True, capture_output=True)
        speech = os.path.join(self.work, "hello.wav")
        subprocess.run(["espeak-ng", "-w", speech, "Hello from the installed program."], check=True)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8",
                       "TMPDIR": self.work}
        result = subprocess.run([self.path("bin/quenlith-cli"), "transcribe", "--model", "tiny", speech],
                                env=environment, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("completed", result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
