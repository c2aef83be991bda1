#!/usr/bin/env python3
"""Runs a test beside a server of its own.

    with_server.py [--ready REGEX] [--pass TEMPLATE] [--ready-seconds S]
                   [--test-seconds S] --server SERVER COMMAND... -- TEST COMMAND...

Starts the server command as a child, waits (at most --ready-seconds, 10 by
default) for a line of its standard output that matches --ready (default
"^READY"), then runs the test command with one more argument: --pass with
"{}" replaced by the pattern's first group (nothing is added without
--pass). The test runs under --test-seconds (default 280); then the server is
stopped by its pid, SIGTERM first and SIGKILL 5 s later. Everything the server
wrote is printed when the test failed or the server never got ready. The exit
code is the test's (1 when it could not run).
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time


def split_arguments(argv):
    options, server, test = {}, [], []
    i = 0
    while i < len(argv) and argv[i] != "--server":
        name = argv[i]
        if name not in ("--ready", "--pass", "--ready-seconds", "--test-seconds") or i + 1 >= len(argv):
            raise SystemExit(f"with_server.py: unknown or incomplete option {name!r}")
        options[name] = argv[i + 1]
        i += 2
    if i >= len(argv) or "--" not in argv[i:]:
        raise SystemExit("with_server.py: usage: [options] --server SERVER... -- TEST...")
    end = argv.index("--", i)
    server, test = argv[i + 1:end], argv[end + 1:]
    if not server or not test:
        raise SystemExit("with_server.py: both a server and a test command are needed")
    return options, server, test


class ServerOutput(threading.Thread):
    """Keeps every line the server writes and watches for the READY line."""

    def __init__(self, stream, pattern):
        super().__init__(daemon=True)
        self.stream = stream
        self.pattern = pattern
        self.lines = []
        self.value = None
        self.ready = threading.Event()

    def run(self):
        for raw in iter(self.stream.readline, b""):
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            if not self.ready.is_set():
                match = self.pattern.search(line)
                if match:
                    self.value = match.group(1) if match.groups() else match.group(0)
                    self.ready.set()
        self.ready.set()  # the server is gone: nobody waits longer


def stop(process, grace=5.0):
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def kill_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def show(output, why):
    print(f"---- {why}: the server's output ----", flush=True)
    for line in output.lines:
        print(line)
    print("---- end of the server's output ----", flush=True)


def main(argv):
    options, server_command, test_command = split_arguments(argv)
    pattern = re.compile(options.get("--ready", "^READY"))
    template = options.get("--pass")
    ready_seconds = float(options.get("--ready-seconds", 10))
    test_seconds = float(options.get("--test-seconds", 280))

    server = subprocess.Popen(server_command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, start_new_session=True)
    output = ServerOutput(server.stdout, pattern)
    output.start()
    test = None

    def on_signal(number, _frame):
        if test is not None and test.poll() is None:
            kill_group(test)
        stop(server)
        sys.exit(128 + number)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    try:
        if not output.ready.wait(ready_seconds) or output.value is None:
            stop(server)
            output.join(2)
            show(output, f"the server was not ready within {ready_seconds:g} s")
            return 1
        arguments = [template.replace("{}", output.value)] if template else []
        start = time.monotonic()
        test = subprocess.Popen(test_command + arguments, stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            code = test.wait(test_seconds)
        except subprocess.TimeoutExpired:
            kill_group(test)
            print(f"with_server.py: the test ran out of its {test_seconds:g} s", flush=True)
            code = 1
        elapsed = time.monotonic() - start
    finally:
        stop(server)
        output.join(5)
    if code != 0:
        show(output, f"the test failed with {code} after {elapsed:.1f} s")
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
