"""What a run of the real app starts from: a home folder as a returning user
has it, the generated speech model, and a course folder of recorded lessons."""

import os
import shutil
import subprocess

BIN = os.environ.get("QUENLITH_BIN") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "build", "bin")
FIXTURES = os.environ.get("QUENLITH_FIXTURES") or os.path.join(BIN, "..", "fixtures")

# A course of three modules: (subfolder, file, seconds). Silent recordings,
# long enough that the durations read like real lessons.
COURSE_NAME = "Watercolour Foundations"
COURSE = [
    ("Module 1 - Materials", "01 Welcome.mp3", 125),
    ("Module 1 - Materials", "02 Brushes and Paper.m4a", 462),
    ("Module 1 - Materials", "03 Mixing a Palette.mp4", 371),
    ("Module 2 - Techniques", "01 Wet on Wet.mp4", 548),
    ("Module 2 - Techniques", "02 Dry Brush.mp3", 303),
    ("Module 2 - Techniques", "03 Glazing Layers.m4a", 619),
    ("Module 3 - Projects", "01 Misty Landscape.mp4", 1127),
    ("Module 3 - Projects", "02 Final Review.mp3", 244),
]


def _ffmpeg(arguments):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y"] + arguments, check=True)


def _silent_recording(path, seconds):
    silence = ["-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", str(seconds)]
    if path.endswith(".mp4"):
        _ffmpeg(["-f", "lavfi", "-i", "color=c=0x334155:s=64x64:r=1"] + silence +
                ["-t", str(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-b:a", "16k", path])
    elif path.endswith(".m4a"):
        _ffmpeg(silence + ["-c:a", "aac", "-b:a", "16k", path])
    else:
        _ffmpeg(silence + ["-c:a", "libmp3lame", "-b:a", "8k", path])


def make_course(parent):
    """Copies the course folder under `parent` and returns its path. The
    recordings are made once and kept with the other generated fixtures."""
    made = os.path.join(FIXTURES, "course-v1", COURSE_NAME)
    if not os.path.isdir(made):
        partial = os.path.join(FIXTURES, "course-v1.%d.tmp" % os.getpid())
        for module, name, seconds in COURSE:
            folder = os.path.join(partial, COURSE_NAME, module)
            os.makedirs(folder, exist_ok=True)
            _silent_recording(os.path.join(folder, name), seconds)
        try:
            os.rename(partial, os.path.dirname(made))
        except OSError:  # made meanwhile by a test running beside this one
            shutil.rmtree(partial)
    root = os.path.join(parent, COURSE_NAME)
    shutil.copytree(made, root)
    return root


def speech_model():
    """The generated model with the default model's name and size (cached
    between runs like the other generated fixtures)."""
    path = os.path.join(FIXTURES, "ggml-test-base-2.bin")  # the number follows the script
    if not os.path.exists(path):
        os.makedirs(FIXTURES, exist_ok=True)
        partial = "%s.%d.tmp" % (path, os.getpid())
        subprocess.run([os.path.join(BIN, "make-test-model"), "base", partial], check=True)
        os.replace(partial, path)
    return path


def returning_user_home(home):
    """A home folder past the introduction, with the default speech model in
    place so the engine is prepared as it is for someone who transcribed before."""
    documents = os.path.join(home, "Documents")
    os.makedirs(documents, exist_ok=True)
    subprocess.run(
        [os.path.join(BIN, "quenlith-cli"), "store", "put", os.path.join(documents, "settings.qstore"),
         "onboarding_complete", "true"],
        env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
        check=True, capture_output=True,
    )
    models = os.path.join(home, ".local", "share", "Quenlith", "whisper_models")
    os.makedirs(models, exist_ok=True)
    os.symlink(speech_model(), os.path.join(models, "ggml-base.bin"))
    return home
