"""What a run of the real app starts from: a home folder as a returning user
has it, the generated speech model, a course folder of silent recorded
lessons and a folder of spoken ones."""

import hashlib
import json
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

# What the course's lessons say, once transcribed: file to (seconds, line).
COURSE_TRANSCRIPTS = {
    "01 Welcome.mp3": [(0, "Welcome to the watercolour course."),
                       (5, "You need paper, two brushes and a few tubes of paint.")],
    "02 Brushes and Paper.m4a": [(0, "A round brush holds a lot of water."),
                                 (7, "Cold pressed paper has a gentle texture.")],
    "03 Mixing a Palette.mp4": [(0, "Ultramarine and burnt sienna make a soft grey."),
                                (4, "Cobalt blue is a calm, clean blue for skies.")],
    "01 Wet on Wet.mp4": [(0, "Wet the paper evenly before the first wash."),
                          (8, "Drop cobalt blue into the damp sky and let it spread.")],
    "02 Dry Brush.mp3": [(0, "Take most of the water out of the brush."),
                         (5, "Drag it lightly so it catches the grain of the paper.")],
    "03 Glazing Layers.m4a": [(0, "Let every layer dry completely."),
                              (6, "A thin glaze of quinacridone gold warms the shadows."),
                              (11, "Glaze again only when the paper is cold to the touch.")],
    "01 Misty Landscape.mp4": [(0, "Start with the palest hills."),
                               (9, "Lift the mist with a clean damp brush.")],
    "02 Final Review.mp3": [(0, "Look back at your swatches."), (3, "Which mixes did you like best?")],
}

# Spoken lessons: (file, what espeak-ng reads). Whatever is said, the test
# model recognises SCRIPT in every 30-second window.
LESSONS_NAME = "Speaking Lessons"
LESSONS = [
    ("01 Greetings.mp3", "Hello, and welcome to the first lesson of this course."),
    ("02 Numbers.m4a", "Today we count from one to ten together."),
    ("03 Colours.mp4", "Red, green and blue are the colours of light."),
]
SCRIPT = "Hello from the Quenlith test model."

# A lesson already transcribed: its recording (speech, then silence up to
# REVIEWED_SECONDS) and the transcript stored for it, as (seconds, line).
REVIEWED_NAME = "Colour Mixing"
REVIEWED_LESSON = "01 Mixing Greens.mp3"
REVIEWED_SECONDS = 15
REVIEWED_ROWS = [
    (0, "Welcome back to the watercolour course."),
    (2, "Today we look at mixing greens."),
    (4, "Start with a warm yellow and add blue a little at a time."),
    (9, "Too much blue turns the green cold."),
    (12, "Keep a swatch of every mix you like."),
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


def _made_once(key, name, make):
    """The folder `name` made by make(folder) under the fixtures' `key`, made
    once and kept with the other generated fixtures."""
    made = os.path.join(FIXTURES, key, name)
    if not os.path.isdir(made):
        partial = os.path.join(FIXTURES, "%s.%d.tmp" % (key, os.getpid()))
        make(os.path.join(partial, name))
        try:
            os.rename(partial, os.path.dirname(made))
        except OSError:  # made meanwhile by a test running beside this one
            shutil.rmtree(partial)
    return made


def make_course(parent):
    """Copies the course folder under `parent` and returns its path."""
    def make(root):
        for module, name, seconds in COURSE:
            folder = os.path.join(root, module)
            os.makedirs(folder, exist_ok=True)
            _silent_recording(os.path.join(folder, name), seconds)

    root = os.path.join(parent, COURSE_NAME)
    shutil.copytree(_made_once("course-v1", COURSE_NAME, make), root)
    return root


def _spoken_recording(path, text, seconds):
    """espeak-ng's reading of `text`, followed by silence up to `seconds` when
    given; a video with a plain picture for an .mp4 path."""
    speech = path + ".wav"
    subprocess.run(["espeak-ng", "-w", speech, text], check=True)
    audio = ["-i", speech] + (["-af", "apad", "-t", str(seconds)] if seconds else [])
    if path.endswith(".mp4"):
        _ffmpeg(["-f", "lavfi", "-i", "color=c=0x1e3a5f:s=64x64:r=1"] + audio +
                ["-map", "0:v", "-map", "1:a", "-shortest", "-c:v", "libx264", "-preset", "ultrafast",
                 "-c:a", "aac", "-b:a", "32k", path])
    elif path.endswith(".m4a"):
        _ffmpeg(audio + ["-c:a", "aac", "-b:a", "32k", path])
    else:
        _ffmpeg(audio + ["-c:a", "libmp3lame", "-b:a", "32k", path])
    os.remove(speech)


def make_lessons(parent, seconds=None):
    """Copies a folder of spoken lessons (LESSONS) under `parent` and returns
    its path; with `seconds`, each lesson lasts that long (its speech, then
    silence), which makes recognition take a while."""
    def make(root):
        os.makedirs(root)
        for name, text in LESSONS:
            _spoken_recording(os.path.join(root, name), text, seconds)

    root = os.path.join(parent, LESSONS_NAME)
    shutil.copytree(_made_once("lessons-v1-%s" % (seconds or "short"), LESSONS_NAME, make), root)
    return root


def make_reviewed_lesson(parent):
    """Copies a folder holding the REVIEWED_LESSON recording under `parent`
    and returns the lesson's path."""
    def make(root):
        os.makedirs(root)
        _spoken_recording(os.path.join(root, REVIEWED_LESSON), " ".join(line for _, line in REVIEWED_ROWS),
                          REVIEWED_SECONDS)

    root = os.path.join(parent, REVIEWED_NAME)
    shutil.copytree(_made_once("reviewed-v1", REVIEWED_NAME, make), root)
    return os.path.join(root, REVIEWED_LESSON)


INTERVIEW_NAME = "Interviews"
INTERVIEW = "Dr Ivanova on Pigments.m4a"
# Who speaks when: the stand-in speech model's timed sentences of a window
# fall at 0-6, 6-16, 16-22 and 22-29 s, so each is said by one voice.
INTERVIEW_TURNS = [
    ("low", 0, 6, "Welcome to the studio. Today we talk about pigments."),
    ("high", 6, 16, "Thank you. Pigments are ground minerals held in gum arabic."),
    ("low", 16, 22, "Which ones do you reach for first?"),
    ("high", 22, 30, "Ultramarine, burnt sienna and a warm yellow."),
]


def _voice(path, voice, text, seconds):
    """espeak-ng's reading of `text` in a low or high voice, padded with
    silence to `seconds`, as 16 kHz mono."""
    raw = path + ".raw.wav"
    low = voice == "low"
    subprocess.run(["espeak-ng", "-v", "en+m3" if low else "en+f3", "-p", "20" if low else "99", "-s", "160",
                    "-w", raw, text], check=True)
    _ffmpeg(["-i", raw, "-af", "apad", "-t", str(seconds), "-ar", "16000", "-ac", "1", path])
    os.remove(raw)


def make_interview(parent):
    """Copies a folder holding INTERVIEW, two voices taking turns as
    INTERVIEW_TURNS says, under `parent`; returns the recording's path."""
    def make(root):
        os.makedirs(root)
        parts = []
        for number, (voice, start, end, text) in enumerate(INTERVIEW_TURNS):
            part = os.path.join(root, "turn-%d.wav" % number)
            _voice(part, voice, text, end - start)
            parts.append(part)
        listing = os.path.join(root, "turns.txt")
        with open(listing, "w") as out:
            out.writelines("file '%s'\n" % part for part in parts)
        _ffmpeg(["-f", "concat", "-safe", "0", "-i", listing, "-c:a", "aac", "-b:a", "48k",
                 os.path.join(root, INTERVIEW)])
        for leftover in parts + [listing]:
            os.remove(leftover)

    root = os.path.join(parent, INTERVIEW_NAME)
    shutil.copytree(_made_once("interview-v1", INTERVIEW_NAME, make), root)
    return os.path.join(root, INTERVIEW)


def place_speaker_models(home):
    """Puts the stand-in speaker models (tests/tools/make-speaker-models.py)
    where the app keeps the speaker models, under their published names."""
    made = os.path.join(FIXTURES, "speaker-models-1")  # as the C++ fixtures name them
    segmentation, embedding = os.path.join(made, "segmentation.onnx"), os.path.join(made, "embedding.onnx")
    if not (os.path.exists(segmentation) and os.path.exists(embedding)):
        os.makedirs(made, exist_ok=True)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                              "make-speaker-models.py")
        subprocess.run(["/usr/bin/python3", script, segmentation + ".tmp", embedding], check=True)
        os.replace(segmentation + ".tmp", segmentation)
    folder = os.path.join(home, ".local", "share", "Quenlith", "speaker_models")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(segmentation, os.path.join(folder, "pyannote-segmentation-3.0.onnx"))
    shutil.copyfile(embedding, os.path.join(folder, "campplus-voices-zh-en.onnx"))


def transcribe(home, path, *options):
    """Transcribes the recording at `path` in `home` with quenlith-cli."""
    environment = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    subprocess.run([os.path.join(BIN, "quenlith-cli"), "transcribe", "--language", "en"] + list(options) + [path],
                   env=environment, check=True, capture_output=True)


def exported_words(home, path):
    """Every word of the stored transcript of `path` with its times, as
    `quenlith-cli export json` gives them, in order."""
    environment = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    exported = subprocess.run([os.path.join(BIN, "quenlith-cli"), "export", "json", path], env=environment,
                              check=True, capture_output=True, text=True).stdout
    return [word for segment in json.loads(exported)["segments"] for word in segment.get("words", [])]


def transcribe_with_speakers(home, path, names):
    """Transcribes the recording at `path` in `home` with quenlith-cli,
    speakers labelled automatically, and gives the speakers `names`
    ({number: name}) as a rename in the review does."""
    transcribe(home, path, "--speakers", "auto")
    _store_put(home, "transcriptions", file_key(path) + "_speaker_names",
               json.dumps({str(number): name for number, name in names.items()}))


def put_setting(home, key, value):
    _store_put(home, "settings", key, value)


def _store_put(home, store, key, value):
    subprocess.run(
        [os.path.join(BIN, "quenlith-cli"), "store", "put", os.path.join(home, "Documents", store + ".qstore"),
         key, value],
        env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
        check=True, capture_output=True,
    )


def store_transcript(home, path, rows, language="en"):
    """Stores a transcript of `rows` ((seconds, line) pairs) for the media
    file at `path` in the home folder's stores, with the language it was
    transcribed in, as a finished transcription leaves them."""
    key = hashlib.md5(path.encode()).hexdigest()  # a file's records are keyed by its path's MD5
    text = "File Name:    %s\nTimestamp:    2026-01-15 10:00:00\n\n" % os.path.basename(path)
    text += "".join("[00:%02d:%02d] %s\n" % (seconds // 60, seconds % 60, line) for seconds, line in rows)
    _store_put(home, "transcriptions", key, text)
    _store_put(home, "file_metadata", key + "_language", language)


def course_transcripts(home, root):
    """Stores COURSE_TRANSCRIPTS for the course copied at `root`."""
    for module, name, _ in COURSE:
        store_transcript(home, os.path.join(root, module, name), COURSE_TRANSCRIPTS[name])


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


def returning_user_home(home, with_model=True):
    """A home folder past the introduction, with the default speech model in
    place so the engine is prepared as it is for someone who transcribed before
    (without it, the first Transcribe downloads the model)."""
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    _store_put(home, "settings", "onboarding_complete", "true")
    if not with_model:
        return home
    models = os.path.join(home, ".local", "share", "Quenlith", "whisper_models")
    os.makedirs(models, exist_ok=True)
    os.symlink(speech_model(), os.path.join(models, "ggml-base.bin"))
    return home


def _put(home, store, key, value):
    subprocess.run(
        [os.path.join(BIN, "quenlith-cli"), "store", "put", os.path.join(home, "Documents", store + ".qstore"), key,
         value],
        env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
        check=True, capture_output=True,
    )


def file_key(path):
    """The key of a media file's records: the MD5 of its path."""
    return hashlib.md5(path.encode("utf-8")).hexdigest()


def transcript_of(name, language):
    """A stored transcript as the app writes one: two header lines, a blank
    line, then lines opened by time markers."""
    return ("File Name:    %s\nTimestamp:    2026-03-01 10:00:00\n\n"
            "[00:00:00] %s, lesson %s.\n[00:00:04] %s\n" % (name, language, name, SCRIPT))


def transcribed_lessons(home, parent):
    """The spoken lessons under `parent`, already transcribed (in Ukrainian),
    summarised and translated into English in `home`'s stores; returns the
    folder's path."""
    root = make_lessons(parent)
    for name, _ in LESSONS:
        path = os.path.join(root, name)
        for held in {path, os.path.realpath(path)}:  # as the folder dialog may give it
            key = file_key(held)
            _put(home, "transcriptions", key, transcript_of(name, "uk"))
            _put(home, "file_metadata", key + "_language", "uk")
            _put(home, "file_metadata", key + "_duration", "4.0")
            _put(home, "summaries", key + "_summary", "The lesson %s in short." % name)
            _put(home, "file_metadata", key + "_summary_language", "en")
            _put(home, "translations", key + "_translation_en", "[00:00:00] English, lesson %s.\n[00:00:04] %s"
                 % (name, SCRIPT))
    return root


def recording_file_manager(folder):
    """A stand-in for the desktop's opener (xdg-open) that notes each address it
    is asked to open in `folder`/opened.txt instead of starting a file manager;
    returns the folder to put first on PATH."""
    bin_dir = os.path.join(folder, "opener-bin")
    os.makedirs(bin_dir, exist_ok=True)
    script = os.path.join(bin_dir, "xdg-open")
    with open(script, "w") as out:
        out.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % os.path.join(folder, "opened.txt"))
    os.chmod(script, 0o755)
    return bin_dir
