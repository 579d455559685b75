"""The real program as the desktop's accessibility client sees it.

A private X server with openbox, a private session bus with the AT-SPI bus launcher on it,
and the program started on both; the client is AT-SPI's own library (gi Atspi), so what the
tests read is what a screen reader reads. Everything started here is ended by its own id.
"""

import os
import re
import signal
import subprocess
import tempfile
import time
import warnings

# The client reads DISPLAY and the session bus when it first connects, so the session sets
# them before Atspi is imported (see Session.start).
Atspi = None
GLib = None

WAIT_SECONDS = 30


class Session:
    def __init__(self, program):
        self.program = program
        self.processes = []
        self.app_process = None
        self.folder = tempfile.TemporaryDirectory(prefix="wuxia-atspi-")
        self.stderr_path = os.path.join(self.folder.name, "program.stderr")
        self.events = []
        self._listeners = []

    # -- set-up and tear-down --------------------------------------------------------------

    def start(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS",
                     "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"):
            env.pop(name, None)
        runtime = os.path.join(self.folder.name, "runtime")
        os.mkdir(runtime, 0o700)
        env["XDG_RUNTIME_DIR"] = runtime

        # X server on a display it picks itself, and the window manager.
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", "-noreset"], env, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        env["DISPLAY"] = ":" + display
        self._spawn(["openbox"], env)

        # The private session bus, then the launcher of the accessibility bus on it.
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env,
                          stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        # Accessibility switched on as a desktop with a screen reader has it: the launcher's
        # IsEnabled property, which Qt reads at start (it stays off the bus otherwise).
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"], env)
        self.env = env
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                               "XDG_RUNTIME_DIR")})

        global Atspi, GLib
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi as atspi, Gio, GLib as glib
        Atspi, GLib = atspi, glib
        wait_for(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                 "the window manager")
        session_bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        wait_for(lambda: session_bus.call_sync(
                     "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                     Gio.DBusCallFlags.NONE, -1, None).unpack()[0],
                 "the accessibility bus launcher")
        Atspi.init()
        # A call that does not answer within 5 s fails in the client, as a screen reader's
        # would; the program gets no grace time after it starts.
        Atspi.set_timeout(5000, 0)

    def start_program(self, extra_env=None):
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "xcb"
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        env.update(extra_env or {})
        # The player's lists start in the current folder: an empty one of the session's.
        music = os.path.join(self.folder.name, "music")
        os.makedirs(music, exist_ok=True)
        with open(self.stderr_path, "wb") as stderr:
            self.app_process = self._spawn([self.program], env, stderr=stderr, cwd=music)

    def private_desktop(self, name):
        """A desktop of its own whose only MP3 program touches a file: the variables that
        point the program at it, and that file's path."""
        root = os.path.join(self.folder.name, "desktop-" + name)
        received = os.path.join(root, "received")
        os.makedirs(os.path.join(root, "data", "applications"))
        os.makedirs(os.path.join(root, "config"))
        handler = os.path.join(root, "mp3handler.sh")
        with open(handler, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\n" % received)
        os.chmod(handler, 0o700)
        with open(os.path.join(root, "data", "applications", "mp3handler.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=MP3\nExec=%s %%f\n"
                    "MimeType=audio/mpeg;\n" % handler)
        with open(os.path.join(root, "config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\naudio/mpeg=mp3handler.desktop\n")
        env = {"XDG_DATA_HOME": os.path.join(root, "data"),
               "XDG_CONFIG_HOME": os.path.join(root, "config"),
               "XDG_DATA_DIRS": os.path.join(root, "data") + ":/usr/share",
               "XDG_CONFIG_DIRS": os.path.join(root, "config")}
        return env, received

    def sound_server(self):
        """A sound server of the session's own (PulseAudio with one null sink, "test"): the
        variables that send a program's sound to it."""
        runtime = os.path.join(self.folder.name, "pulse")
        os.mkdir(runtime, 0o700)
        socket = os.path.join(runtime, "native")
        env = dict(self.env, XDG_RUNTIME_DIR=runtime, PULSE_RUNTIME_PATH=runtime, HOME=runtime)
        self._spawn(["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                     "--disable-shm=yes", "--load=module-null-sink sink_name=test",
                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket], env)
        wait_for(lambda: os.path.exists(socket), "the sound server's socket")
        self.sound_env = {"PULSE_SERVER": "unix:" + socket}
        return self.sound_env

    def loudness_at_sink(self):
        """The root mean square (a fraction of full scale) of half a second of what reaches
        the session's sound server, recorded from its sink's monitor."""
        env = dict(self.env, **self.sound_env)
        recorder = subprocess.Popen(["parec", "-d", "test.monitor", "--raw", "--format=s16le",
                                     "--rate=44100", "--channels=1", "--latency-msec=20"],
                                    env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        try:
            recorder.stdout.read(44100)  # the first quarter second: the stream settling
            samples = recorder.stdout.read(44100)
        finally:
            recorder.kill()
            recorder.wait(5)
            recorder.stdout.close()
        values = memoryview(samples[:len(samples) // 2 * 2]).cast("h")
        return (sum(v * v for v in values) / max(len(values), 1)) ** 0.5 / 32768

    def stop(self):
        for listener, event in self._listeners:
            listener.deregister(event)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.folder.cleanup()

    def _spawn(self, argv, env, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                   stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def program_stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    # -- X -----------------------------------------------------------------------------------

    def x(self, *argv):
        return subprocess.run(list(argv), env=self.env, capture_output=True,
                              text=True).stdout.strip()

    def x_window(self, title, other_than=None):
        """A visible X window with this exact title (other than the one given), or None."""
        ids = [int(i) for i in self.x("xdotool", "search", "--onlyvisible", "--name",
                                      "^" + re.escape(title) + "$").split()]
        ids = [i for i in ids if i != other_than]
        return ids[-1] if ids else None

    def x_geometry(self, window):
        info = self.x("xwininfo", "-id", str(window))
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def x_transient_for(self, window):
        found = re.search(r"window id # (0x[0-9a-f]+)",
                          self.x("xprop", "-id", str(window), "WM_TRANSIENT_FOR"))
        return int(found.group(1), 16) if found else None

    def x_focus(self):
        """The X window holding the keyboard focus (its top-level, as xdotool finds it)."""
        out = self.x("xdotool", "getwindowfocus", "-f")
        return int(out) if out.isdigit() else None

    # -- the accessibility tree ------------------------------------------------------------

    def application(self):
        app = wait_for(lambda: self._find_application(), "the program on the accessibility bus")
        app.set_cache_mask(Atspi.Cache.NONE)
        return app

    def _find_application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.app_process.pid:
                return app
        return None

    def window(self, name, timeout=WAIT_SECONDS):
        """The program's top-level window with this accessible name."""
        def find():
            app = self._find_application()
            for child in children(app) if app else []:
                if child.get_name() == name:
                    return child
            return None
        return wait_for(find, "window " + name, timeout)

    def listen(self, *event_types):
        """Follows these events (e.g. "focus:", "object:state-changed") as a screen reader
        does: it asks each event's source for its name when the event arrives (pump()
        delivers them), and records (event type, name) in self.events; a state-changed event that takes the state
        away is recorded with ":lost" after its type."""
        def heard(event):
            try:
                name = event.source.get_name()
            except GLib.Error:
                name = None  # gone by now: a window closed
            kind = event.type
            if kind.startswith("object:state-changed:") and not event.detail1:
                kind += ":lost"  # a state taken away, as focused false when the focus moves on
            self.events.append((kind, name))
        for event_type in event_types:
            listener = Atspi.EventListener.new(heard)
            listener.register(event_type)
            self._listeners.append((listener, event_type))


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(predicate, what, timeout=WAIT_SECONDS):
    """Polls until predicate() returns something true and returns it; fails naming `what`.
    An object that goes away while the predicate asks after it (a window closing) counts as
    "not yet"."""
    deadline = time.monotonic() + timeout
    while True:
        if GLib is not None:
            pump()
        try:
            value = predicate()
        except GLib.Error as error:
            value, last_error = None, error
        else:
            last_error = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for %s%s" % (what, " (%s)" % last_error if last_error else ""))
        time.sleep(0.05)


def children(acc):
    return [c for c in (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c]


def descendants(acc):
    found = []
    for child in children(acc):
        found.append(child)
        found.extend(descendants(child))
    return found


def has_state(acc, state):
    return acc.get_state_set().contains(state)


def named(acc, name, role=None):
    """The descendant with this name (and role), or None. A walk that meets an object going
    away (the folder list is rebuilt when its listing arrives) starts again."""
    for attempt in range(20):
        try:
            for d in descendants(acc):
                if d.get_name() == name and (role is None or d.get_role() == role):
                    return d
            return None
        except GLib.Error:
            time.sleep(0.05)
    raise AssertionError("the tree kept changing while looking for " + name)


def press(acc):
    """Carries out the press action; returns (answered, seconds)."""
    with warnings.catch_warnings():
        # The only name getter of this library version; its deprecation says nothing here.
        warnings.simplefilter("ignore", DeprecationWarning)
        index = next(i for i in range(Atspi.Action.get_n_actions(acc))
                     if Atspi.Action.get_action_name(acc, i).lower() == "press")
    start = time.monotonic()
    try:
        answered = Atspi.Action.do_action(acc, index)
    except GLib.Error:
        answered = False
    return answered, time.monotonic() - start
