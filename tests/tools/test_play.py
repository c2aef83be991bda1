# ctest: TIMEOUT 900
"""tools/play as a new user meets it: the first run on a machine with no Wine
prefix and no display shows the main window on a private Xvfb display and
leaves nothing running once the program is closed; a later run on a display
of the user's own makes no prefix again and stops what it started on Ctrl+C,
but not that display; a display that does not answer is reported in words.

Each run gets a HOME of its own (so the prefix is ~/.vantrel-wine under it)
and the build tree of the test run, where the program is already built.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("VANTREL_BUILD_DIR", os.path.join(ROOT, "build"))
PLAY = os.path.join(ROOT, "tools", "play")


def processes_with(name, value):
    """Pids of the processes whose environment has name=value."""
    wanted = f"{name}={value}".encode()
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if wanted in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def display_answers(display):
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main_window_shown(display):
    """True when a viewable top-level window titled "Vantrel..." is on the display."""
    tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True)
    for match in re.finditer(r'^\s*(0x[0-9a-f]+) "Vantrel[^"]*"', tree.stdout, re.M):
        info = subprocess.run(["xwininfo", "-id", match.group(1), "-display", display],
                              capture_output=True, text=True)
        if "IsViewable" in info.stdout:
            return True
    return False


def wait_for(condition, seconds, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


class Run:
    """One tools/play run in the background, its messages collected."""

    def __init__(self, home, display=None):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WINEPREFIX", "WINESERVER")}
        env["HOME"] = home
        env["VANTREL_BUILD"] = BUILD
        if display:
            env["DISPLAY"] = display
        self.prefix = os.path.join(home, ".vantrel-wine")
        self.process = subprocess.Popen([PLAY], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.lines = []
        self.partial = b""

    def read_until(self, pattern, seconds):
        """The first line since the last call matching the pattern; None when the
        script ended or the time ran out."""
        os.set_blocking(self.process.stdout.fileno(), False)
        end = time.monotonic() + seconds
        seen = len(self.lines)
        while time.monotonic() < end:
            for line in self.lines[seen:]:
                match = re.search(pattern, line)
                if match:
                    return match
            seen = len(self.lines)
            chunk = self.process.stdout.read()
            if chunk:
                self.partial += chunk
                *done, self.partial = self.partial.split(b"\n")
                self.lines += [raw.decode("utf-8", "replace") for raw in done]
            elif self.process.poll() is not None:
                return None
            else:
                time.sleep(0.05)
        return None

    def finish(self, seconds):
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None
        os.set_blocking(self.process.stdout.fileno(), True)
        rest = self.partial + self.process.stdout.read()
        self.partial = b""
        self.process.stdout.close()
        if rest:
            self.lines += rest.decode("utf-8", "replace").splitlines()
        return code

    def output(self):
        return "\n".join(self.lines)

    def stop(self):
        """Whatever is left of the run, when a check failed half-way."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if not self.process.stdout.closed:
            self.process.stdout.close()
        for pid in processes_with("WINEPREFIX", self.prefix):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def close_program(self, display):
        """Closes the main window as its close box would (taskkill without /f sends WM_CLOSE)."""
        env = dict(os.environ, WINEPREFIX=self.prefix, DISPLAY=display, WINEDEBUG="-all")
        subprocess.run(["wine", "taskkill", "/im", "Vantrel.exe"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


class PlayTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vantrel-play-home.")
        self.runs = []
        self.xvfb = None

    def tearDown(self):
        for run in self.runs:
            run.stop()
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, display=None):
        run = Run(self.home, display)
        self.runs.append(run)
        return run

    def own_display(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.assertTrue(number, "the test's own Xvfb did not start")
        return ":" + number

    def test_first_run_without_display_then_with_one(self):
        # The first run: no prefix, no display.
        run = self.start()
        said = run.read_until(r"no display: Vantrel runs on the Xvfb display (:\d+)", 600)
        self.assertIsNotNone(said, run.output())
        display = said.group(1)
        self.assertTrue(display_answers(display))
        self.assertTrue(wait_for(lambda: main_window_shown(display), 120), run.output())
        self.assertTrue(os.path.isfile(os.path.join(run.prefix, ".vantrel-play")))

        run.close_program(display)
        self.assertEqual(run.finish(120), 0, run.output())
        self.assertIn("making the Wine prefix", run.output())
        self.assertTrue(wait_for(lambda: not processes_with("WINEPREFIX", run.prefix), 30),
                        processes_with("WINEPREFIX", run.prefix))
        self.assertTrue(wait_for(lambda: not display_answers(display), 10), "its Xvfb is still there")

        # A later run on a display of the user's: the prefix stays as it is,
        # Ctrl+C ends the program and what the script started, not the display.
        display = self.own_display()
        run = self.start(display)
        self.assertTrue(wait_for(lambda: main_window_shown(display), 120), run.output())
        self.assertNotIn("making the Wine prefix", run.output())
        self.assertNotIn("no display", run.output())
        os.killpg(run.process.pid, signal.SIGINT)
        self.assertEqual(run.finish(60), 130, run.output())
        self.assertTrue(wait_for(lambda: not processes_with("WINEPREFIX", run.prefix), 30),
                        processes_with("WINEPREFIX", run.prefix))
        self.assertTrue(display_answers(display))
        self.assertFalse(main_window_shown(display))

    def test_a_display_that_does_not_answer_is_reported(self):
        run = self.start(":65000")
        self.assertEqual(run.finish(300), 1, run.output())
        self.assertIn("the display :65000 does not accept connections", run.output())
        self.assertFalse(os.path.exists(run.prefix))
        self.assertFalse(processes_with("WINEPREFIX", run.prefix))


if __name__ == "__main__":
    unittest.main()
