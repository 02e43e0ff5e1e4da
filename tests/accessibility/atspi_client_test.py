#!/usr/bin/python3
"""The program as an assistive technology sees it.

Runs in a session bus of its own (it starts itself again under
dbus-run-session), with the accessibility bus launcher and registry of
at-spi2-core, a private X server with a window manager, and pyatspi as the
client: the tree of the main window and the save panel, the actions,
values and text that drive the program, and the events a screen reader
follows. Each test starts the program afresh.

Usage: atspi_client_test.py PROGRAM [unittest arguments]
Exits 77 (skipped) with the reason when a part is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

SKIP = 77
PROGRAM = None


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def wait_for(condition, timeout=10.0, pump=None):
    """The condition's first true value, or None after timeout seconds.

    A window that closes between the listing of the application's windows
    and a question to it answers with an error, as an object that is gone
    does; the condition is then asked again."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        try:
            value = condition()
        except GLib.GError:
            value = None
        if value or time.monotonic() > deadline:
            return value or None
        time.sleep(0.05)


class Session:
    """Xvfb, a window manager and the accessibility bus, for all tests."""

    def __init__(self):
        self.processes = []
        number = self.start_server()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.processes.append(subprocess.Popen(
            [LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))

    def start_server(self):
        """Xvfb on the first free display number from :90 up, as the other
        tests' servers (tests/support/Xvfb.h), away from a user's sessions;
        its number, or None."""
        for display in range(90, 490):
            if os.path.exists(f"/tmp/.X{display}-lock"):
                continue
            read, write = os.pipe()
            server = subprocess.Popen(
                ["Xvfb", f":{display}", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp"],
                pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read, "rb") as pipe:
                number = pipe.readline().strip()
            if number:
                self.processes.append(server)
                return number.decode()
            # Another server took the number first (or this one failed).
            server.wait()
        return None

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def screen_pixels():
    """The screen as (width, height, rgb bytes)."""
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                          capture_output=True, check=True).stdout
    # A binary PPM: P6, width, height, maximum, then the pixels.
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position:]


def red_near(pixels, x, y, reach=1):
    width, _, data = pixels
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            offset = 3 * ((y + dy) * width + x + dx)
            r, g, b = data[offset:offset + 3]
            if r > 200 and g < 90 and b < 90:
                return True
    return False


# One X server and accessibility bus for every test: the client stays
# connected to the bus it first found.
SESSION = None


def setUpModule():
    global SESSION
    SESSION = Session()


def tearDownModule():
    SESSION.close()


class ProgramTest(unittest.TestCase):
    """Starts the program for each test, and finds it and its main window
    on the bus."""

    environment = {}

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="whirligram-atspi-")
        self.out = open(os.path.join(self.home, ".out"), "w+")
        self.err = open(os.path.join(self.home, ".err"), "w+")
        environment = dict(os.environ, HOME=self.home)
        environment.pop("WHIRLIGRAM_DISPLAY", None)
        environment.update(self.environment)
        self.program = subprocess.Popen([PROGRAM], env=environment, stdout=self.out,
                                        stderr=self.err, cwd=self.home)
        self.events = []
        self.listening = []
        self.application = wait_for(self._application, 15)
        self.assertIsNotNone(self.application, "the program did not show on the bus: "
                             + self._read(self.err))
        self.window = wait_for(lambda: self._child(self.application, "frame", "Whirligram v1.2"))
        self.assertIsNotNone(self.window, "no main window in the tree")

    def tearDown(self):
        for listener, kinds in self.listening:
            pyatspi.Registry.deregisterEventListener(listener, *kinds)
        if self.program.poll() is None:
            self.program.terminate()
            try:
                self.program.wait(10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        self.out.close()
        self.err.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # Helpers

    def _read(self, stream):
        stream.flush()
        with open(stream.name) as f:
            return f.read()

    def _application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.get_process_id() == self.program.pid:
                return application
        return None

    def _child(self, parent, role, name):
        for child in parent:
            if child is not None and child.getRoleName() == role and child.name == name:
                return child
        return None

    def find(self, role, name, root=None):
        """The first object below root (the main window) of that role and name."""
        found = pyatspi.findDescendant(
            root or self.window, lambda a: a.getRoleName() == role and a.name == name)
        self.assertIsNotNone(found, "no %s named %r" % (role, name))
        return found

    def listen(self, *kinds):
        def note(event):
            # A name change carries the new name; other events the source's.
            name = event.any_data if isinstance(event.any_data, str) else event.source.name
            self.events.append((event.type, name, event.detail1))
        pyatspi.Registry.registerEventListener(note, *kinds)
        self.listening.append((note, kinds))

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def click(self, accessible):
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(extents.x + 6),
                        str(extents.y + extents.height // 2), "click", "1"], check=True)

    def window_geometry(self):
        """The main window's place and size as the X server has them."""
        if self.environment.get("WHIRLIGRAM_DISPLAY") == "headless":
            scale = float(self.environment.get("WHIRLIGRAM_SCALE", 1))
            return (None, None, round(601 * scale), round(531 * scale))
        info = subprocess.run(["xwininfo", "-name", "Whirligram v1.2"], capture_output=True,
                              text=True, check=True).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines()
                      if ": " in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                               "Width", "Height"))

    def press(self, name, root=None):
        self.assertTrue(self.find("push button", name, root).queryAction().doAction(0))

    def trace_has(self, *names):
        return wait_for(lambda: all("'%s'" % n in self._read(self.out) for n in names), 15)

    def set_field(self, name, text, root=None):
        field = self.find("entry", name, root)
        self.assertTrue(field.queryEditableText().setTextContents(text))
        self.assertTrue(wait_for(lambda: field.queryText().getText(0, -1) == text),
                        "%s reads %r" % (name, field.queryText().getText(0, -1)))



class ProgramOnTheBus(ProgramTest):

    def test_every_control_of_the_main_window_by_role_and_name(self):
        controls = [
            ("menu bar", "menubar"), ("menu", "File"), ("menu item", "Save As..."),
            ("menu item", "Quit"),
            ("entry", "Main Radius"), ("entry", "3rd Gear"), ("entry", "Int. Radius"),
            ("entry", "Hole Position"),
            ("push button", "Draw!"), ("push button", "Clear"),
            ("check box", "Fixed angle"), ("check box", "Third gear"),
            ("panel", "Color"), ("slider", "Pen Width"), ("image", "Drawing"),
        ] + [("radio button", c) for c in
             ("Red", "Green", "Blue", "Yellow", "Violet", "Orange", "Rainbow", "Random")]
        for role, name in controls:
            with self.subTest(role=role, name=name):
                control = self.find(role, name)
                states = control.getState()
                self.assertTrue(states.contains(pyatspi.STATE_VISIBLE))
                if role == "menu item":
                    # In a closed menu: not on the screen.
                    self.assertFalse(states.contains(pyatspi.STATE_SHOWING))
                    continue
                self.assertTrue(states.contains(pyatspi.STATE_SHOWING))
                extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                self.assertGreater(extents.width, 0)
                self.assertGreater(extents.height, 0)
        # Where the X server has the window, in its pixels.
        window = self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        expected = self.window_geometry()
        first = 0 if expected[0] is not None else 2  # the memory has no place
        self.assertEqual((window.x, window.y, window.width, window.height)[first:],
                         expected[first:])
        # Which are on and which may be used, as the program starts.
        states = [
            ("radio button", "Red", pyatspi.STATE_CHECKED, True),
            ("radio button", "Green", pyatspi.STATE_CHECKED, False),
            ("check box", "Fixed angle", pyatspi.STATE_CHECKED, True),
            ("entry", "3rd Gear", pyatspi.STATE_ENABLED, False),
            ("entry", "Int. Radius", pyatspi.STATE_EDITABLE, True),
            ("push button", "Draw!", pyatspi.STATE_FOCUSABLE, True),
        ]
        for role, name, state, on in states:
            with self.subTest(role=role, name=name, state=state):
                self.assertEqual(self.find(role, name).getState().contains(state), on)

    def test_draw_through_its_action_draws_and_says_stop_meanwhile(self):
        self.listen("object:property-change:accessible-name")
        self.press("Draw!")
        self.assertTrue(self.trace_has("draw", "comp"), self._read(self.out))
        self.assertTrue(wait_for(lambda: ("object:property-change:accessible-name", "Stop", 0)
                                 in self.events, pump=self.pump), self.events)

    def test_fields_and_slider_set_through_the_bus_shape_the_drawing(self):
        # Inner radius 100 and hole 0: a circle of radius 150 about the
        # canvas's centre, drawn 10 pixels wide.
        self.set_field("Int. Radius", "100")
        self.set_field("Hole Position", "0")
        slider = self.find("slider", "Pen Width").queryValue()
        self.assertEqual((slider.minimumValue, slider.maximumValue), (1, 10))
        slider.currentValue = 10
        self.assertTrue(wait_for(lambda: slider.currentValue == 10))
        self.press("Draw!")
        self.assertTrue(self.trace_has("draw", "comp"), self._read(self.out))
        canvas = self.find("image", "Drawing").queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS)
        cx, cy = canvas.x + canvas.width // 2, canvas.y + canvas.height // 2
        pixels = wait_for(lambda: (lambda p: p if red_near(p, cx + 150, cy) else None)(
            screen_pixels()))
        self.assertIsNotNone(pixels, "no circle of radius 150")
        for dx, dy in ((150, 0), (-150, 0), (0, 150), (0, -150)):
            with self.subTest(dx=dx, dy=dy):
                self.assertTrue(red_near(pixels, cx + dx, cy + dy))
        # Across the stroke, right of the centre: the pen's width.
        band = [d for d in range(130, 171) if red_near(pixels, cx + d, cy, 0)]
        self.assertGreaterEqual(len(band), 8, band)
        self.assertFalse(red_near(pixels, cx + 50, cy, 2), "the default inner radius was drawn")

    def test_fixed_angle_state_follows_a_click(self):
        self.listen("object:state-changed:checked")
        box = self.find("check box", "Fixed angle")
        self.assertTrue(box.getState().contains(pyatspi.STATE_CHECKED))
        self.click(box)
        self.assertTrue(wait_for(lambda: ("object:state-changed:checked", "Fixed angle", 0)
                                 in self.events, pump=self.pump), self.events)
        self.assertFalse(box.getState().contains(pyatspi.STATE_CHECKED))
        self.assertTrue(box.queryAction().doAction(0))
        self.assertTrue(wait_for(lambda: box.getState().contains(pyatspi.STATE_CHECKED)))

    def test_third_gear_enables_its_field_and_says_so(self):
        self.listen("object:state-changed:enabled")
        field = self.find("entry", "3rd Gear")
        self.assertFalse(field.getState().contains(pyatspi.STATE_ENABLED))
        self.assertTrue(self.find("check box", "Third gear").queryAction().doAction(0))
        self.assertTrue(wait_for(lambda: ("object:state-changed:enabled", "3rd Gear", 1)
                                 in self.events, pump=self.pump), self.events)
        self.assertTrue(field.getState().contains(pyatspi.STATE_ENABLED))

    def test_save_shortcut_shows_the_save_panel_in_the_tree(self):
        self.listen("window:create")
        self.click(self.find("image", "Drawing"))
        subprocess.run(["xdotool", "key", "ctrl+s"], check=True)
        panel = wait_for(lambda: self._child(self.application, "dialog", "Save Image"))
        self.assertIsNotNone(panel, [(c.getRoleName(), c.name) for c in self.application])
        self.assertTrue(wait_for(lambda: ("window:create", "Save Image", 0) in self.events,
                                 pump=self.pump), self.events)
        for role, name in (("entry", "Name"), ("combo box", "Format"), ("push button", "Save"),
                           ("push button", "Cancel"), ("list", "Files")):
            with self.subTest(role=role, name=name):
                self.find(role, name, panel)
        formats = self.find("combo box", "Format", panel).querySelection()
        self.assertEqual(formats.nSelectedChildren, 1)
        self.press("Cancel", panel)
        self.assertTrue(wait_for(
            lambda: self._child(self.application, "dialog", "Save Image") is None))

    def test_save_panel_list_refusal_alert_and_settings_window(self):
        open(os.path.join(self.home, "curve.png"), "w").close()
        self.assertTrue(self.find("menu item", "Save As...").queryAction().doAction(0))
        panel = wait_for(lambda: self._child(self.application, "dialog", "Save Image"))
        self.assertIsNotNone(panel, "Save As... did not open the panel")
        # Choosing a file's row in the list names the file to save.
        files = self.find("list", "Files", panel)

        def rows_once_listed():
            # The panel reads its folder after it shows.
            rows = [row.name for row in files]
            return rows if "curve.png" in rows else None
        rows = wait_for(rows_once_listed)
        self.assertIsNotNone(rows, [row.name for row in files])
        self.assertTrue(files.querySelection().selectChild(rows.index("curve.png")))
        self.assertTrue(wait_for(lambda: files.querySelection().nSelectedChildren == 1))
        self.assertEqual(files.querySelection().getSelectedChild(0).name, "curve.png")
        name = self.find("entry", "Name", panel).queryText()
        self.assertTrue(wait_for(lambda: name.getText(0, -1) == "curve.png"),
                        name.getText(0, -1))
        self.set_field("Name", "", panel)
        self.press("Save", panel)
        alert = wait_for(lambda: next(
            (w for w in self.application if w.getRoleName() == "alert"), None))
        self.assertIsNotNone(alert, "no alert for a save without a name")
        self.assertEqual(alert.name, "Please type a name for the file.")
        self.assertTrue(alert.getState().contains(pyatspi.STATE_MODAL))
        self.press("OK", alert)
        self.assertTrue(wait_for(lambda: not any(
            w.getRoleName() == "alert" for w in self.application)))
        self.press("Settings...", panel)
        settings = wait_for(lambda: self._child(self.application, "frame", "Translator Settings"))
        self.assertIsNotNone(settings, [(w.getRoleName(), w.name) for w in self.application])
        self.find("check box", "Interlaced (Adam7)", settings)
        self.assertEqual(
            self.find("slider", "Compression level: 6", settings).queryValue().currentValue, 6)

    def test_a_fields_text_read_and_edited_in_characters(self):
        self.assertTrue(self.find("menu item", "Save As...").queryAction().doAction(0))
        panel = wait_for(lambda: self._child(self.application, "dialog", "Save Image"))
        self.assertIsNotNone(panel)
        self.set_field("Name", "café au lait", panel)
        field = self.find("entry", "Name", panel)
        text = field.queryText()
        self.assertEqual(text.characterCount, 12)
        reads = [
            (text.getText(3, 4), "é"),
            (text.getTextAtOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START), ("au ", 5, 8)),
            (text.getTextBeforeOffset(5, pyatspi.TEXT_BOUNDARY_WORD_START), ("café ", 0, 5)),
            (text.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_CHAR), (" ", 4, 5)),
            (text.getTextAtOffset(4, pyatspi.TEXT_BOUNDARY_LINE_START), ("café au lait", 0, 12)),
            (text.getCharacterAtOffset(3), ord("é")),
        ]
        for got, expected in reads:
            with self.subTest(expected=expected):
                self.assertEqual(got, expected)
        # A character's box holds the point that finds it again.
        box = text.getCharacterExtents(3, pyatspi.DESKTOP_COORDS)
        whole = field.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertTrue(whole.x <= box[0] and box[0] + box[2] <= whole.x + whole.width, box)
        self.assertEqual(text.getOffsetAtPoint(box[0] + box[2] // 2, box[1] + box[3] // 2,
                                               pyatspi.DESKTOP_COORDS), 3)

        self.listen("object:text-changed:insert", "object:text-changed:delete",
                    "object:text-caret-moved")
        editable = field.queryEditableText()
        self.assertTrue(editable.insertText(4, "!?", 1))
        self.assertTrue(editable.deleteText(0, 1))
        self.assertTrue(wait_for(lambda: text.getText(0, -1) == "afé! au lait"),
                        text.getText(0, -1))
        self.assertTrue(text.setCaretOffset(2))
        self.assertTrue(wait_for(lambda: text.caretOffset == 2))
        self.assertTrue(text.setSelection(0, 1, 3))
        self.assertTrue(wait_for(lambda: text.getSelection(0) == (1, 3)), text.getSelection(0))
        for event in (("object:text-changed:insert", "!", 4),
                      ("object:text-changed:delete", "c", 0),
                      ("object:text-caret-moved", "Name", 2)):
            with self.subTest(event=event):
                self.assertTrue(wait_for(lambda: event in self.events, pump=self.pump),
                                self.events)

    def test_focus_events_follow_tab(self):
        self.listen("object:state-changed:focused")
        first = self.find("entry", "Main Radius")
        self.assertTrue(first.queryComponent().grabFocus())
        self.assertTrue(wait_for(lambda: first.getState().contains(pyatspi.STATE_FOCUSED)))
        self.events.clear()
        focused = []
        for _ in range(3):
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            gained = wait_for(lambda: [n for t, n, on in self.events if on == 1], pump=self.pump)
            self.assertTrue(gained, "no focus event after Tab")
            focused.append(gained[-1])
            self.events.clear()
        # The disabled 3rd Gear field is passed over.
        self.assertEqual(focused, ["Int. Radius", "Hole Position", "Draw!"])

    def test_focus_events_follow_the_keys_through_an_open_menu(self):
        self.listen("object:state-changed:focused")
        self.click(self.find("menu", "File"))
        focused = []
        # The disabled Page Setup and Print... are passed over; the last
        # item leads round to the first.
        for key in ("Down", "Down", "Down", "Down"):
            self.events.clear()
            subprocess.run(["xdotool", "key", key], check=True)
            gained = wait_for(lambda: [n for t, n, on in self.events if on == 1], pump=self.pump)
            self.assertTrue(gained, "no focus event after " + key)
            focused.append(gained[-1])
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        self.assertEqual(focused, ["Clear", "Save As...", "Quit", "Clear"])


@unittest.skipIf(shutil.which("orca") is None, "Orca is not installed")
class OrcaAnnounces(ProgramTest):
    """The screen reader, its speech written to its debug log (which it
    writes out when it ends), says the name and role of each control the
    focus reaches."""

    def setUp(self):
        self.orca_home = tempfile.mkdtemp(prefix="whirligram-orca-")
        self.log = os.path.join(self.orca_home, "debug.log")
        self.orca = subprocess.Popen(
            ["orca", "--replace", "--debug-file=" + self.log],
            env=dict(os.environ, HOME=self.orca_home), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        # Orca is ready once it is on the bus itself.
        desktop = pyatspi.Registry.getDesktop(0)
        if not wait_for(lambda: any(a is not None and a.name == "orca" for a in desktop), 30):
            self._end_orca()
            self.skipTest("Orca did not start")
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self._end_orca()
        shutil.rmtree(self.orca_home, ignore_errors=True)

    def _end_orca(self):
        if self.orca.poll() is None:
            self.orca.terminate()
            try:
                self.orca.wait(15)
            except subprocess.TimeoutExpired:
                self.orca.kill()
                self.orca.wait()

    def test_speaks_the_focused_control(self):
        spoken = [("Main Radius", "Main Radius entry"), ("Int. Radius", "Int. Radius entry"),
                  ("Hole Position", "Hole Position entry"), ("Draw!", "Draw! push button")]
        for name, _ in spoken:
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            control = pyatspi.findDescendant(self.window, lambda a: a.name == name)
            self.assertTrue(wait_for(lambda: control.getState().contains(pyatspi.STATE_FOCUSED)),
                            name + " did not take the focus")
            time.sleep(0.5)  # for Orca to hear of it
        self._end_orca()
        with open(self.log, errors="replace") as f:
            speech = [line.split("SPEECH OUTPUT: ", 1)[1] for line in f
                      if "SPEECH OUTPUT: " in line]
        said = iter(speech)
        for _, words in spoken:
            with self.subTest(words=words):
                self.assertTrue(any(line.startswith("'" + words) for line in said), speech)


class ProgramAtOneAndAHalfTheScale(ProgramTest):
    """On a display of one and a half pixels a unit (at which the main
    window fits the screen as it is), clients are told pixels."""

    environment = {"WHIRLIGRAM_SCALE": "1.5"}

    def test_extents_are_in_the_screens_pixels(self):
        window = self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y, width, height = self.window_geometry()
        self.assertEqual((window.x, window.y, window.width, window.height), (x, y, width, height))
        self.assertEqual((width, height), (902, 797))
        draw = self.find("push button", "Draw!").queryComponent().getExtents(
            pyatspi.WINDOW_COORDS)
        canvas = self.find("image", "Drawing").queryComponent().getExtents(
            pyatspi.WINDOW_COORDS)
        self.assertEqual((canvas.width, canvas.height), (750, 753))
        self.assertLess(draw.x + draw.width, canvas.x)


class ProgramAskedForTwiceTheScaleOnASmallScreen(ProgramTest):
    """Asked for two pixels a unit on a screen too small for that, the
    display settles on less and moves the window inside the screen; clients
    are still told where it really is."""

    environment = {"WHIRLIGRAM_SCALE": "2"}

    def test_extents_follow_the_window_moved_inside_the_screen(self):
        window = self.window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((window.x, window.y, window.width, window.height),
                         self.window_geometry())

class ProgramOnTheMemoryDisplay(ProgramOnTheBus):
    """The same program on the in-memory display: no screen, no keyboard."""

    environment = {"WHIRLIGRAM_DISPLAY": "headless"}
    # Those need the X server's input or pixels.
    test_fields_and_slider_set_through_the_bus_shape_the_drawing = None
    test_fixed_angle_state_follows_a_click = None
    test_save_shortcut_shows_the_save_panel_in_the_tree = None
    test_focus_events_follow_tab = None
    test_focus_events_follow_the_keys_through_an_open_menu = None


def main():
    global PROGRAM, pyatspi, GLib, LAUNCHER
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    PROGRAM = os.path.abspath(sys.argv[1])
    if not os.access(PROGRAM, os.X_OK):
        skip("the program %s is not built" % PROGRAM)
    for tool in ("Xvfb", "openbox", "xdotool", "import", "dbus-run-session"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")
    LAUNCHER = next((p for p in ("/usr/libexec/at-spi-bus-launcher",
                                 "/usr/lib/at-spi2-core/at-spi-bus-launcher")
                     if os.access(p, os.X_OK)), None)
    if LAUNCHER is None:
        skip("at-spi2-core's bus launcher is not installed")
    if os.environ.get("WHIRLIGRAM_ATSPI_SESSION") != "1":
        # A session bus of our own, so no other program's objects and no
        # desktop's bus take part.
        environment = dict(os.environ, WHIRLIGRAM_ATSPI_SESSION="1")
        for name in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            environment.pop(name, None)
        result = subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv,
                                env=environment)
        sys.exit(result.returncode)
    try:
        import pyatspi as imported
        from gi.repository import GLib as glib
    except ImportError as error:
        skip("pyatspi cannot be imported by %s: %s" % (sys.executable, error))
    pyatspi, GLib = imported, glib
    # pyatspi calls libatspi's older names.
    warnings.filterwarnings("ignore", category=DeprecationWarning)
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
