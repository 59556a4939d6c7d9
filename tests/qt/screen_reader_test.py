#!/usr/bin/python3
"""What a screen reader hears from the real program on a real AT-SPI bus.

Started as a ctest test, it runs itself again under its own X display (Xvfb) and session bus
(dbus-run-session), which starts the accessibility bus and its registry as a desktop does. The
program runs on xcb in a throw-away home arranged by the walk-through's tool, and is driven by
keys sent through the registry, as a person types them. What is heard is what Orca speaks
without the focus moving: a notification that appears, by its name (an alert appearing is not
spoken). Each case presses the keys of one state and names the texts that must be
heard.

Usage: screen_reader_test.py WALKTHROUGH_TOOL PROGRAM
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TEST = "ScreenReader.HearsEveryOutcome"

RETURN, ESCAPE = 0xFF0D, 0xFF1B

SUCCESS = "Zarpel is ready."
FOREIGN = "An existing file named zarpel.xml belongs to a different or unreadable setup."
REFUSAL = "Open Data, then Documents inside Microsoft PowerPoint"
CANCELLED = "Setup cancelled."
HEADING = "Your questions. Inside PowerPoint."

# The keys of "da", Return, "do", Return, Return: Data, then Documents, then confirm.
TO_DOCUMENTS = ["da", RETURN, ("heard", "Data"), "do", RETURN, ("heard", "Documents"), RETURN]

# state, the keys after Return has opened the panel, what must be heard, in order.
CASES = [
    ("success", TO_DOCUMENTS, ["Data", "Documents", SUCCESS]),
    ("foreign-file", TO_DOCUMENTS, ["Data", "Documents", FOREIGN]),
    ("refusal", [RETURN, ("alert", REFUSAL), ESCAPE], [REFUSAL, CANCELLED]),
]

# Long enough for a loaded machine; only a hang reaches it.
PATIENCE = 30


def skip(reason):
    # As GoogleTest writes a skip, so that the test command lists the reason.
    print(f"{__file__}:0: Skipped\n{reason}\n[  SKIPPED ] {TEST} (0 ms)")
    sys.exit(SKIPPED)


def outer(argv):
    for tool in ("xvfb-run", "dbus-run-session", "Xvfb"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/install-deps test installs it)")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("at-spi2-core is not installed (scripts/install-deps test installs it)")
    try:
        subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], check=True,
                       capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        skip("python3-pyatspi is not installed (scripts/install-deps test installs it)")
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "dbus-run-session", "--",
               "/usr/bin/python3", __file__, "--inner", *argv]
    return subprocess.run(command).returncode


class Ears:
    """Listens on the bus and keeps what a screen reader would speak."""

    def __init__(self, pyatspi, glib):
        self.pyatspi = pyatspi
        self.glib = glib
        self.heard = []
        self.focused = None
        # A plain function: pyatspi keeps its listeners by identity, which a bound method has not.
        self.listener = lambda event: self.hear(event)
        for kind in ("object:state-changed:showing", "object:state-changed:focused"):
            pyatspi.Registry.registerEventListener(self.listener, kind)

    def hear(self, event):
        try:
            role = event.source.getRole()
            name = event.source.name
        except Exception:  # an object gone before it was asked
            return
        shown = event.type.endswith("showing") and event.detail1 == 1
        if shown and role == self.pyatspi.ROLE_NOTIFICATION:
            self.heard.append(name)
        if event.type.endswith("focused") and event.detail1 == 1:
            self.focused = event.source

    # Runs the bus's main loop until the condition holds, or gives up after PATIENCE.
    def wait(self, condition):
        loop = self.glib.MainLoop()
        deadline = time.monotonic() + PATIENCE
        met = []

        def check():
            if condition():
                met.append(True)
            if met or time.monotonic() > deadline:
                loop.quit()
                return False
            return True

        self.glib.timeout_add(20, check)
        loop.run()
        return bool(met)

    def has_heard(self, text):
        return any(said.startswith(text) for said in self.heard)


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


class Case:
    def __init__(self, pyatspi, ears, tool, program, state, work):
        self.pyatspi, self.ears, self.state = pyatspi, ears, state
        self.failures = []
        home = os.path.join(work, state)
        subprocess.run([tool, "arrange", state, home], check=True)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/.local/share",
                   XDG_DATA_DIRS=f"{home}/.local/none", XDG_CONFIG_HOME=f"{home}/.config",
                   XDG_RUNTIME_DIR=work, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([program], env=env)

    def fail(self, what):
        self.failures.append(f"{self.state}: {what}")

    def focused(self, role):
        return self.ears.focused is not None and self.ears.focused.getRole() == role

    def press(self, key):
        self.pyatspi.Registry.generateKeyboardEvent(key, None, self.pyatspi.KEY_SYM)

    def type(self, text):
        for c in text:
            self.press(ord(c))

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def active_window(self):
        app = self.app()
        return app is not None and any(app.getChildAtIndex(i).getState().contains(
            self.pyatspi.STATE_ACTIVE) for i in range(app.childCount))

    def run(self, keys, expected):
        p = self.pyatspi
        # The program joins the bus after its window is shown, so its first events are not
        # sent: the window is asked instead.
        if not self.ears.wait(self.active_window):
            return self.fail("the window never became active on the bus")
        headings = [n for n in descendants(self.app()) if n.getRole() == p.ROLE_HEADING]
        if [h.name for h in headings] != [HEADING]:
            self.fail(f"the headings are {[h.name for h in headings]}, not [{HEADING!r}]")
        self.press(RETURN)
        if not self.ears.wait(lambda: self.focused(p.ROLE_TREE)):
            return self.fail("the panel's folder list never had the focus")
        tree = self.ears.focused
        if not self.ears.wait(lambda: tree.childCount > tree.queryTable().nColumns):
            return self.fail("the panel's folder list stayed empty")
        branches = [n.name for n in descendants(tree)
                    if n.getState().contains(p.STATE_EXPANDABLE)
                    or n.getState().contains(p.STATE_COLLAPSED)]
        if branches:
            self.fail(f"folders are read as collapsible: {branches}")
        for key in keys:
            if isinstance(key, str):
                self.type(key)
            elif isinstance(key, tuple):
                if not self.ears.wait(lambda: self.ears.has_heard(key[1])):
                    return self.fail(f"{key[1]!r} was never heard; heard {self.ears.heard}")
                if key[0] == "alert":
                    self.check_alert(key[1])
            else:
                self.press(key)
        last = expected[-1]
        if not self.ears.wait(lambda: self.ears.has_heard(last)):
            return self.fail(f"{last!r} was never heard; heard {self.ears.heard}")
        heard = [next(s for s in self.ears.heard if s.startswith(t)) for t in expected]
        order = [self.ears.heard.index(s) for s in heard]
        if order != sorted(order):
            self.fail(f"heard out of order: {self.ears.heard}")

    # A refusal, read where it is shown: an alert whose name and description are its sentence.
    def check_alert(self, text):
        alerts = [n for n in descendants(self.app()) if n.getRole() == self.pyatspi.ROLE_ALERT]
        sentences = [(a.name, a.description) for a in alerts]
        if not any(n.startswith(text) and d == n for n, d in sentences):
            self.fail(f"no alert named and described by {text!r}: {sentences}")

    def end(self):
        self.process.kill()
        self.process.wait()


def inner(tool, program):
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:
        skip(f"the AT-SPI bus did not start: {error}")
    ears = Ears(pyatspi, GLib)
    failures = []
    with tempfile.TemporaryDirectory(prefix="zarpel-screen-reader-") as work:
        for state, keys, expected in CASES:
            ears.heard.clear()
            ears.focused = None
            case = Case(pyatspi, ears, tool, program, state, work)
            try:
                case.run(keys, expected)
            finally:
                case.end()
            failures += case.failures
            print(f"{state}: heard {ears.heard}")
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inner":
        sys.exit(inner(*sys.argv[2:]))
    sys.exit(outer(sys.argv[1:]))
