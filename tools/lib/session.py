# Sessions of their own for the Python scripts that start Tallivo, as tools/lib/*.sh are for the
# shell ones: a virtual X display, a session bus and a headless Wayland compositor. Each is
# started here and ended by stop() (or by leaving a with block); nothing of the caller's session
# reaches them: no display, bus or runtime folder of theirs.
#   Xvfb().start()            Xvfb on a display number it picks itself (display, ":N")
#   Xvfb.window(TITLE, PROC)  the id of the first mapped window with exactly that title
#   SessionBus().start(USER)  dbus-daemon --session, as USER if given (address)
#   Weston().start(DIR)       weston, headless, with its runtime folder, settings and log in DIR
#                             (socket for WAYLAND_DISPLAY, runtime for XDG_RUNTIME_DIR)
#   Weston.shot(OUT)          a picture of the whole screen, 1024 x 768
# A start returns False when the server is not up within 30 seconds.

import glob
import grp
import os
import pwd
import random
import select
import shutil
import subprocess
import tempfile
import time


def read_line(stream, seconds):
    # One line from a child's pipe, or '' when none comes in time; a server that hangs before it
    # answers must not hang the caller.
    deadline = time.monotonic() + seconds
    data = b''
    fd = stream.fileno()
    while not data.endswith(b'\n'):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return ''
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
    return data.decode('utf-8', 'replace').strip()


def as_user(user):
    # The command prefix that runs a program as USER, with that user's group and no other.
    if not user:
        return []
    group = grp.getgrgid(pwd.getpwnam(user).pw_gid).gr_name
    return ['setpriv', f'--reuid={user}', f'--regid={group}', '--clear-groups']


def end(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Server:
    process = None

    def stop(self):
        end(self.process)
        self.process = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Xvfb(Server):
    def __init__(self, log=os.devnull):
        self.log = log
        self.display = ''

    def start(self):
        # Xvfb writes the display number it chose to the descriptor.
        with open(self.log, 'wb') as log:
            self.process = subprocess.Popen(
                ['Xvfb', '-displayfd', '1', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        number = read_line(self.process.stdout, 30)
        if not number:
            return False
        self.display = ':' + number
        return True

    def env(self, **more):
        return dict(os.environ, DISPLAY=self.display, **more)

    def window(self, title, process, seconds=60):
        # Polls the display rather than sleeping a fixed time; the time only stops a hang.
        quoted = f'"{title}"'
        for _ in range(seconds * 10):
            # xwininfo prints the Cyrillic title as UTF-8 only in a UTF-8 locale.
            tree = subprocess.run(['xwininfo', '-root', '-tree'], env=self.env(LC_ALL='C.UTF-8'),
                                  capture_output=True, encoding='utf-8', errors='replace').stdout
            window = next((line.split()[0] for line in tree.splitlines() if quoted in line), None)
            # Found, and mapped: a picture of it shows what a user sees.
            if window:
                info = subprocess.run(['xwininfo', '-id', window], env=self.env(),
                                      capture_output=True, encoding='utf-8',
                                      errors='replace').stdout
                if 'Map State: IsViewable' in info:
                    return window
            if process.poll() is not None:
                return None
            time.sleep(0.1)
        return None


class SessionBus(Server):
    # A bus of the script's own, as a desktop session has, so that nothing reaches the caller's
    # bus and libdbus never starts one by itself (with dbus-x11 it would, and write ~/.dbus into
    # the home folder the program was given). It listens on an abstract socket, which a chrooted
    # client reaches as well.
    def __init__(self):
        self.address = ''

    def start(self, user=None):
        name = f'/tmp/tallivo-bus-{os.getpid()}-{random.randrange(32768)}'
        self.process = subprocess.Popen(
            as_user(user) + ['dbus-daemon', '--session', '--nofork', '--nopidfile',
                             f'--address=unix:abstract={name}', '--print-address=1'],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = read_line(self.process.stdout, 30)
        return bool(self.address)


class Weston(Server):
    # Debian's weston, drawing with its CPU renderer so that a picture can be taken, and with
    # --debug, which lets weston-screenshooter take one. The screen is one colour, background,
    # with no panel, so that a window stands out of it.
    background = '#204060'
    socket = 'wayland-tallivo'

    def __init__(self):
        self.runtime = ''
        self.log = ''

    def start(self, folder):
        self.runtime = os.path.join(folder, 'runtime')
        self.log = os.path.join(folder, 'weston.log')
        os.makedirs(self.runtime, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(folder, 'weston.ini')
        with open(config, 'w', encoding='utf-8') as ini:
            ini.write('[core]\nidle-time=0\n[shell]\n'
                      f'background-color=0xff{self.background[1:]}\n'
                      'panel-position=none\nlocking=false\nanimation=none\n'
                      'startup-animation=none\n')
        with open(self.log, 'wb') as log:
            self.process = subprocess.Popen(
                ['weston', f'--config={config}', '--backend=headless-backend.so', '--use-pixman',
                 '--width=1024', '--height=768', f'--socket={self.socket}', '--debug'],
                env={'PATH': '/usr/bin:/bin', 'HOME': folder, 'XDG_RUNTIME_DIR': self.runtime},
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        for _ in range(300):
            if os.path.exists(os.path.join(self.runtime, self.socket)):
                return True
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        return False

    def log_tail(self, lines=20):
        try:
            with open(self.log, encoding='utf-8', errors='replace') as log:
                return log.read().splitlines()[-lines:]
        except OSError:
            return []

    def shot(self, out):
        # The screenshooter names its picture after the time, in the current directory.
        with tempfile.TemporaryDirectory(dir=os.path.dirname(out)) as work:
            try:
                done = subprocess.run(
                    ['weston-screenshooter'], cwd=work, timeout=30,
                    env={'PATH': '/usr/bin:/bin', 'XDG_RUNTIME_DIR': self.runtime,
                         'WAYLAND_DISPLAY': self.socket},
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                return False
            pictures = glob.glob(os.path.join(work, '*.png'))
            if done.returncode != 0 or len(pictures) != 1:
                return False
            shutil.move(pictures[0], out)
        return True
