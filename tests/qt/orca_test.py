#!/usr/bin/python3
"""What Orca itself says of the real program.

Started as a ctest test, it runs itself again under its own X display (Xvfb) and session bus
(dbus-run-session), starts the accessibility bus, a window manager (openbox) and Orca there,
with speech-dispatcher's generic module writing each text it is given to a file instead of
speaking it. The program runs on xcb in a throw-away home arranged by the walk-through's tool,
as a user starts it (nothing forces its accessibility on: Orca running turns it on), and is
driven by X keys (xdotool), as a person types them. Each case names, step by step, what must
be heard after the step's keys, in order, and what must be heard exactly once in the whole run.

Usage: orca_test.py WALKTHROUGH_TOOL PROGRAM
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TEST = "Orca.SaysEachThingOnce"

# Long enough for a loaded machine; only a hang reaches it.
PATIENCE = 30
# speech-dispatcher's generic module ends each text it is given with this character.
END = "\x1e"

# The window's title, then its description: the heading and the introduction.
WINDOW = ["Zarpel for PowerPoint frame.",
          "Your questions. Inside PowerPoint. One-time setup for this Mac. Save your work and quit"
          " PowerPoint before continuing. Your presentations and existing Zarpel connections stay"
          " in place."]
SETUP = "Set up Zarpel push button."
PANEL = ("Allow PowerPoint setup dialog Double-click Data, then Documents. Click Allow PowerPoint"
         " setup to install Zarpel. Only this PowerPoint folder will be used.")
START = "com.microsoft.Powerpoint."
# The outcomes' sentences, each heard once, whether announced or read another way.
READY = "Zarpel is ready."
FOREIGN = ("An existing file named zarpel.xml belongs to a different or unreadable"
           " setup. Nothing has changed. Contact support@zarpel.example. If you need help:"
           " support@zarpel.example.")
REFUSAL = ("Open Data, then Documents inside Microsoft PowerPoint, and click Allow"
           " PowerPoint setup. No files have been changed.")
CANCELLED = "Setup cancelled. No add-in files were changed."


def told(sentence):
    """A sentence as an announcement is heard."""
    return "notification " + sentence


# Orca's Where Am I, in its desktop layout.
WHERE_AM_I = "KP_Enter"

# The panel opened from the window, and a folder named as Orca reads it when it has the focus.
OPEN_PANEL = ("Return", [PANEL, "Folders tree.", START])
# One letter each: the folder list's type-ahead starts afresh after a pause, and a busy machine
# can hold a key in the accessibility bridge longer than that (Data and Documents are the only
# folders there that begin with it).
TO_DOCUMENTS = [
    ("type:d", ["Data."]),
    ("Return", ["notification Data."]),
    ("type:d", ["Documents."]),
    ("Return", ["notification Documents."]),
]
LAUNCH = (None, [*WINDOW, SETUP])

# state, its steps (keys, then what is heard after them, in order), what is heard once (in
# one text, as any part of it).
CASES = [
    # Where Am I is Orca's: it tells the focus and starts nothing.
    ("success", [LAUNCH, (WHERE_AM_I, [SETUP]), OPEN_PANEL, *TO_DOCUMENTS, ("Return", [told(READY)])],
     [PANEL, START, "notification Data.", "notification Documents.", READY]),
    ("foreign-file", [LAUNCH, OPEN_PANEL, *TO_DOCUMENTS, ("Return", [told(FOREIGN)])],
     [PANEL, START, FOREIGN]),
    # In the panel too; its refusal is heard alone, without the panel's title and message.
    ("refusal", [LAUNCH, OPEN_PANEL, (WHERE_AM_I, ["Folders tree com.microsoft.Powerpoint."]),
                 ("Return", [told(REFUSAL)]), ("Escape", [*WINDOW, SETUP, told(CANCELLED)])],
     [PANEL, REFUSAL, CANCELLED]),
    # From the confirm button the refusal is heard once too, then the list it gives the focus to;
    # the path field is heard as it takes the focus.
    ("refusal", [LAUNCH, OPEN_PANEL, ("shift+Tab", ["Places."]),
                 ("shift+Tab", ["Allow PowerPoint setup push button."]),
                 ("space", [told(REFUSAL), "Folders tree."]), ("ctrl+l", ["Go to folder text."]),
                 ("Escape", ["Folders tree."]),
                 ("Escape", [*WINDOW, SETUP, told(CANCELLED)])],
     [PANEL, REFUSAL, "Go to folder text.", CANCELLED]),
    # With the focus on the status, the outcome is heard as the status, and only so.
    ("panel", [LAUNCH, ("Tab", ["You will sign in to your Zarpel account inside PowerPoint after"
                                " setup. label."]),
               OPEN_PANEL, ("Escape", [*WINDOW, CANCELLED + " label."])],
     [PANEL, CANCELLED]),
]


def skip(reason):
    # As GoogleTest writes a skip, so that the test command lists the reason.
    print(f"{__file__}:0: Skipped\n{reason}\n[  SKIPPED ] {TEST} (0 ms)")
    sys.exit(SKIPPED)


def outer(argv):
    for tool in ("xvfb-run", "dbus-run-session", "Xvfb", "openbox", "orca", "xdotool",
                 "speech-dispatcher"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/install-deps test installs it)")
    for path, package in (("/usr/libexec/at-spi-bus-launcher", "at-spi2-core"),
                          ("/usr/lib/speech-dispatcher-modules/sd_generic", "speech-dispatcher")):
        if not os.path.exists(path):
            skip(f"{package} is not installed (scripts/install-deps test installs it)")
    session = ["dbus-run-session", "--", "/usr/bin/python3", __file__, "--inner", *argv]
    # Orca starts only where no other Orca of the same user runs (it looks for the process
    # name), and --replace would end that one: in a process namespace of its own it sees only
    # the session's processes, so neither the user's screen reader nor another test's is met.
    # Where no namespace can be made, another Orca of this user makes the test skip. The X
    # server stays outside it: ending the namespace kills what is left in it at once, and an X
    # server killed so leaves its lock and socket in /tmp.
    for namespace in (["unshare", "--pid", "--fork", "--mount-proc"],
                      ["unshare", "--map-root-user", "--pid", "--fork", "--mount-proc"]):
        if shutil.which("unshare") and subprocess.run(
                [*namespace, "true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode == 0:
            # A shell stays the namespace's first process, which the others' ends go to.
            session = [*namespace, "/bin/sh", "-c", '"$@"; exit $?', "sh", *session]
            break
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", *session]
    return subprocess.run(command, stdin=subprocess.DEVNULL).returncode


def wait(condition, patience=PATIENCE):
    deadline = time.monotonic() + patience
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


class Speech:
    """What speech-dispatcher was given, one text at a time, white space made single."""

    def __init__(self, work):
        self.file = os.path.join(work, "spoken")
        config = os.path.join(work, "config", "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            # The module opens an audio output even though it speaks through a command: ALSA's
            # null device, which every system has.
            conf.write('AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n'
                       'AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                       f'LogDir "{work}"\n')
        with open(os.path.join(config, "modules", "file.conf"), "w") as conf:
            # Each text whole, however long, followed by END.
            conf.write(f"GenericExecuteSynth \"printf '%s\\\\036' \\'$DATA\\' >> {self.file}\"\n"
                       'GenericMaxChunkLength 100000\nGenericDelimiters "|"\n'
                       'AddVoice "en" "MALE1" "x"\nGenericLanguage "en" "en" "utf-8"\n')

    def texts(self):
        try:
            with open(self.file, encoding="utf-8", errors="replace") as spoken:
                told = spoken.read().split(END)[:-1]
        except FileNotFoundError:
            return []
        return [" ".join(text.split()) for text in told]


class Desktop:
    """The session's accessibility bus, window manager and Orca, ended in reverse order."""

    def __init__(self, work):
        self.work = work
        self.speech = Speech(work)
        self.env = dict(os.environ, HOME=os.path.join(work, "orca-home"),
                        XDG_CONFIG_HOME=os.path.join(work, "config"),
                        XDG_DATA_HOME=os.path.join(work, "orca-home", "data"),
                        XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.processes = []
        self.orca_log = os.path.join(work, "orca.log")

    def start(self, command, **options):
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, **options)
        self.processes.append(process)
        return process

    def begin(self):
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], **quiet)
        self.start(["openbox"], **quiet)
        with open(self.orca_log, "w") as log:
            orca = self.start(["orca", "-u", os.path.join(self.work, "orca")], stdout=log,
                              stderr=subprocess.STDOUT)
        # Orca is ready when its first words have gone all the way to speech-dispatcher's
        # module: its listeners are registered then, and speech works.
        ready = wait(lambda: "Screen reader on." in self.speech.texts() or orca.poll() is not None)
        if orca.poll() is not None or not ready:
            with open(self.orca_log) as log:
                told = log.read().strip().splitlines()[-5:]
            self.end()
            skip("Orca did not start here: " + (" / ".join(told) or "it said nothing"))

    def end(self):
        # speech-dispatcher was started by Orca's client; its identifier is in its runtime folder.
        pid_file = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        try:
            with open(pid_file) as pid:
                os.kill(int(pid.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass


def key(keys):
    if keys.startswith("type:"):
        command = ["xdotool", "type", "--delay", "30", keys[len("type:"):]]
    else:
        command = ["xdotool", "key", keys]
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL)


# Finds the texts in order in heard from start on; answers the place after the last, or None.
def find_in_order(heard, texts, start):
    for text in texts:
        while start < len(heard) and heard[start] != text:
            start += 1
        if start == len(heard):
            return None
        start += 1
    return start


def run_case(desktop, tool, program, state, steps, once):
    failures = []
    home = os.path.join(desktop.work, state)
    subprocess.run([tool, "arrange", state, home], check=True, stdin=subprocess.DEVNULL)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/.local/share",
               XDG_DATA_DIRS=f"{home}/.local/none", XDG_CONFIG_HOME=f"{home}/.config",
               XDG_RUNTIME_DIR=desktop.env["XDG_RUNTIME_DIR"], QT_QPA_PLATFORM="xcb")
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    first = len(desktop.speech.texts())
    heard = []
    # Its warnings are shown only when the case fails.
    output = open(os.path.join(desktop.work, state + ".log"), "w+")
    program_process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT)
    try:
        place = 0
        for keys, expected in steps:
            if keys is not None:
                key(keys)
            found = []

            def listened():
                heard[:] = desktop.speech.texts()[first:]
                found[:] = [find_in_order(heard, expected, place)]
                return found[0] is not None

            if not wait(listened):
                failures.append(f"after {keys or 'the launch'}, {expected} was not heard in order;"
                                f" heard {heard[place:]}")
                break
            place = found[0]
        # The last words have come; what might be said twice comes with them, not later.
        time.sleep(0.3)
        heard = desktop.speech.texts()[first:]
        for text in once:
            times = sum(text in said for said in heard)
            if times != 1:
                failures.append(f"{text!r} was heard {times} times, not once")
    finally:
        program_process.terminate()
        program_process.wait()
        output.seek(0)
        said = output.read()
        output.close()
    print(f"{state}: heard {heard}")
    if failures and said:
        print(f"{state}: the program wrote:\n{said}")
    return [f"{state}: {failure}" for failure in failures]


def inner(tool, program):
    failures = []
    with tempfile.TemporaryDirectory(prefix="zarpel-orca-") as work:
        desktop = Desktop(work)
        desktop.begin()
        try:
            for state, steps, once in CASES:
                failures += run_case(desktop, tool, program, state, steps, once)
        finally:
            desktop.end()
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inner":
        sys.exit(inner(*sys.argv[2:]))
    sys.exit(outer(sys.argv[1:]))
