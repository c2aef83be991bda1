#!/usr/bin/env python3
"""The game server's rules, one case per rule, against the real server
process: virtual persons through its control port wherever only frames
matter, real sockets for framing, closing, limits and signals."""
# ctest: RESOURCE_LOCK port53978
# ctest: RESOURCE_LOCK port54234

import json
import os
import random
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SERVER = os.path.join(ROOT, "tools", "gameserver.py")
ACCOUNTS = os.path.join(ROOT, "tests", "online", "accounts.json")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gameserver  # noqa: E402

WAR, WHIST = 18, 19
WAR_PORT, WHIST_PORT = 53978, 54234
MARKER = 0xE255A089


def frame(kind, payload=b"", marker=MARKER, length=None):
    return struct.pack("<IHH", marker, len(payload) if length is None else length, kind) + payload


def u32(code, *more):
    return struct.pack("<" + "I" * (1 + len(more)), code, *more)


class Server:
    """The server as a child process, with its control port."""

    def __init__(self, *extra, games=(WAR, WHIST), accounts=ACCOUNTS):
        args = [sys.executable, SERVER, "--control", "0", "--trace", "--max-seconds", "120",
                "--games", ",".join(str(g) for g in games)]
        if accounts:
            args += ["--accounts", accounts]
        self.process = subprocess.Popen(args + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.errors = []
        self.reader = threading.Thread(target=self._read_errors, daemon=True)
        self.reader.start()
        line = self.process.stdout.readline().decode()
        match = re.match(r"READY control=(\d+)", line)
        if not match:
            self.process.kill()
            raise AssertionError(f"no READY line: {line!r} {self.output()}")
        self.control = socket.create_connection(("127.0.0.1", int(match.group(1))))
        self.lines = self.control.makefile("rw", encoding="utf-8")

    def _read_errors(self):
        for raw in iter(self.process.stderr.readline, b""):
            self.errors.append(raw.decode("utf-8", "replace"))

    def output(self):
        return "".join(self.errors)

    def cmd(self, **request):
        self.lines.write(json.dumps(request) + "\n")
        self.lines.flush()
        answer = json.loads(self.lines.readline())
        return answer

    def ok(self, **request):
        answer = self.cmd(**request)
        assert answer["ok"], answer
        return answer

    # Virtual persons
    def person(self, game=WAR, name=None, password=None):
        conn = self.ok(cmd="open", game=game)["conn"]
        if name is not None:
            self.ok(cmd="login", conn=conn, name=name, password=password)
            code = self.read(conn)[0]
            assert code["code"] == 7, code
        return conn

    def read(self, conn, count=0, timeout=0):
        return self.ok(cmd="read", conn=conn, count=count, timeout=timeout)["frames"]

    def types(self, conn):
        return [f["type"] for f in self.read(conn)]

    def take(self, conn, table, seat, computer=0, name=None):
        request = {"cmd": "take", "conn": conn, "table": table, "seat": seat, "computer": computer}
        if name is not None:
            request["name"] = name
        self.ok(**request)

    def send(self, conn, kind, payload=b""):
        return self.ok(cmd="send", conn=conn, type=kind, hex=payload.hex())

    def table(self, game, number):
        for g in self.ok(cmd="state")["games"]:
            if g["game"] == game:
                for t in g["tables"]:
                    if t["table"] == number:
                        return t
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.lines.close()
        self.control.close()
        self.reader.join(5)
        self.process.stdout.close()
        self.process.stderr.close()


class Client:
    """A real socket connection to a game's port."""

    def __init__(self, port=WAR_PORT):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buffer = b""

    def send(self, kind, payload=b""):
        self.sock.sendall(frame(kind, payload))

    def frames(self, count, timeout=3.0):
        out, end = [], time.monotonic() + timeout
        while len(out) < count and time.monotonic() < end:
            while len(self.buffer) >= 8:
                _, length, kind = struct.unpack_from("<IHH", self.buffer)
                if len(self.buffer) < 8 + length:
                    break
                out.append((kind, self.buffer[8:8 + length]))
                self.buffer = self.buffer[8 + length:]
            if len(out) >= count:
                break
            self.sock.settimeout(max(0.01, end - time.monotonic()))
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                break
            if not data:
                break
            self.buffer += data
        return out

    def closed(self, timeout=3.0):
        """True when the server closes the connection within the time."""
        self.sock.settimeout(timeout)
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    return True
        except socket.timeout:
            return False
        except OSError:
            return True

    def close(self):
        self.sock.close()


class ServerCase(unittest.TestCase):
    server_args = ()
    accounts = ACCOUNTS

    def setUp(self):
        self.server = Server(*self.server_args, accounts=self.accounts)
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        self.server.stop()
        out = self.server.output()
        self.assertNotIn("Traceback", out)
        self.assertNotIn("server fault", out)

    def socket_ids(self, game):
        for g in self.server.ok(cmd="state")["games"]:
            if g["game"] == game:
                return {c["conn"] for c in g["connections"] if not c["virtual"]}
        return set()

    def client(self, port=WAR_PORT):
        """A socket connection, once the server has taken it in (its id in c.id)."""
        game = WAR if port == WAR_PORT else WHIST
        before = self.socket_ids(game)
        c = Client(port)
        self.clients.append(c)
        end = time.monotonic() + 5
        while time.monotonic() < end:
            new = self.socket_ids(game) - before
            if new:
                c.id = max(new)
                return c
            time.sleep(0.01)
        raise AssertionError("the server did not take the connection in")


class GameTable(unittest.TestCase):
    def test_every_registered_game_has_a_row(self):
        with open(os.path.join(ROOT, "program", "GameTable.cpp"), encoding="utf-8") as f:
            registered = re.findall(r"GameEntry\{&(\w+)::GetName", f.read())
        self.assertTrue(registered)
        rows = {g.name: g for g in gameserver.GAMES.values()}
        for name in registered:
            with self.subTest(game=name):
                self.assertIn(name, rows, f"{name} is offered but the game server has no row for it")
                row = rows[name]
                for folder, _, files in os.walk(os.path.join(ROOT, "games")):
                    for source in files:
                        if source in (name + ".h", name + ".cpp"):
                            with open(os.path.join(folder, source), encoding="utf-8") as f:
                                index = re.search(r"kIndex = (\d+);", f.read())
                            if index:
                                self.assertEqual(row.index, int(index.group(1)))
                self.assertIn(row.seats, (2, 3, 4))
                self.assertGreaterEqual(row.record, row.seat_at + row.seat_width)

    def test_sending_seat(self):
        war = gameserver.GAMES[WAR]
        canasta_like = gameserver.Game("C", 2, seats=4, record=16, seat_at=9, partner_kinds=(10, {8, 9}))
        spite_like = gameserver.Game("S", 16, seats=2, record=12, seat_at=4, seat_width=4)

        def record(length, seat_at, seat, kind_at=None, kind=0, width=1):
            r = bytearray(length)
            if width == 4:
                struct.pack_into("<I", r, seat_at, seat)
            else:
                r[seat_at] = seat
            if kind_at is not None:
                r[kind_at] = kind
            return bytes(r)

        cases = [
            (war, record(16, 9, 1), 1),
            (war, record(16, 9, 2), None),          # no such seat
            (war, record(15, 9, 1), None),          # not the game's length
            (war, record(24, 9, 1), None),
            (canasta_like, record(16, 9, 1, 10, 2), 1),
            (canasta_like, record(16, 9, 1, 10, 8), 3),   # an answer comes from the partner
            (canasta_like, record(16, 9, 3, 10, 9), 1),
            (spite_like, record(12, 4, 1, width=4), 1),
            (spite_like, record(12, 4, 0x100, width=4), None),
        ]
        for game, rec, seat in cases:
            with self.subTest(game=game.name, record=rec.hex()):
                self.assertEqual(game.sending_seat(rec), seat)
        self.assertEqual(war.seat_set, (0, 2))
        self.assertEqual([war.game_seat(s) for s in range(4)], [0, None, 1, None])
        self.assertEqual(gameserver.GAMES[WHIST].seat_set, (0, 1, 2, 3))


class Listening(unittest.TestCase):
    def test_port_rule_ready_line_and_a_port_it_cannot_bind(self):
        server = Server(games=(WAR,))
        try:
            state = server.ok(cmd="state")["games"]
            self.assertEqual([(g["game"], g["port"]) for g in state], [(WAR, WAR_PORT)])
            Client(WAR_PORT).close()
        finally:
            server.stop()
        # Straight after a server with a connection went: the port binds again.
        server = Server(games=(WAR,))
        server.stop()

        blocker = socket.socket()
        # A connection of an earlier test may leave the port in TIME_WAIT; a
        # listener still keeps the server from binding.
        blocker.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        blocker.bind(("127.0.0.1", WHIST_PORT))
        blocker.listen(1)
        try:
            run = subprocess.run([sys.executable, SERVER, "--games", str(WHIST)], capture_output=True, timeout=10)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn(str(WHIST_PORT), run.stderr.decode())
            self.assertNotIn(b"READY", run.stdout)
        finally:
            blocker.close()
        # No game has index 24: the indexes run from 0 to 23.
        run = subprocess.run([sys.executable, SERVER, "--games", "24"], capture_output=True, timeout=10)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("24", run.stderr.decode())
        run = subprocess.run([sys.executable, SERVER, "--seed", "0"], capture_output=True, timeout=10)
        self.assertNotEqual(run.returncode, 0)
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as bad:
            bad.write('{"accounts": [{"login": "Alice"}]}')
        try:
            run = subprocess.run([sys.executable, SERVER, "--accounts", bad.name], capture_output=True, timeout=10)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("accounts file", run.stderr.decode())
            self.assertNotIn("Traceback", run.stderr.decode())
        finally:
            os.unlink(bad.name)


class Framing(ServerCase):
    def test_a_bad_header_closes_that_connection_only(self):
        cases = [
            ("a wrong marker", frame(3, marker=0x12345678)),
            ("a payload over 8184", frame(9, length=8185)),
            ("the largest header a u16 holds", frame(9, length=0xFFFF)),
        ]
        bystander = self.client()
        for what, data in cases:
            with self.subTest(what):
                c = self.client()
                c.sock.sendall(data)
                self.assertTrue(c.closed())
        bystander.send(3)
        self.assertEqual(bystander.frames(1)[0][0], 3)

    def test_split_headers_and_the_largest_frame_are_taken(self):
        c = self.client()
        whole = frame(3)
        c.sock.sendall(whole[:3])
        time.sleep(0.1)
        c.sock.sendall(whole[3:] + frame(2, b"\0" * 8184) + frame(3))
        got = c.frames(2)
        self.assertEqual([k for k, _ in got], [3, 3])

    def test_at_most_64_connections_a_port(self):
        for _ in range(60):
            self.server.ok(cmd="open", game=WAR)
        keep = [self.client() for _ in range(4)]
        extra = Client(WAR_PORT)
        self.clients.append(extra)
        self.assertTrue(extra.closed())
        self.assertFalse(self.server.cmd(cmd="open", game=WAR)["ok"])
        keep[0].send(3)
        self.assertEqual(keep[0].frames(1)[0][0], 3)
        # Whist's port counts its own.
        self.assertTrue(self.server.cmd(cmd="open", game=WHIST)["ok"])


class Logins(ServerCase):
    def login(self, conn, name, password, new_name="", new_password=""):
        self.server.ok(cmd="login", conn=conn, name=name, password=password, new_name=new_name,
                       new_password=new_password)
        answers = [f for f in self.server.read(conn) if f["type"] == 8]
        self.assertEqual(len(answers), 1)
        return answers[0]

    def test_login_and_change_answers(self):
        s = self.server
        a, b, c = s.person(), s.person(), s.person()
        cases = [
            # (connection, name, password, new name, new password, answer)
            (a, "Alice", "alpha-1", "", "", 7),
            (b, "alice", "alpha-1", "", "", 5),         # logged in on this port already
            (b, "Bruno", "bravo", "", "", 4),           # wrong password
            (b, "Nobody", "x", "", "", 4),              # no such account, no open registration
            (b, "Esther", "echo-5", "", "", 3),         # expired
            (b, "Esther", "wrong", "", "", 4),          # a wrong password says nothing of the expiry
            (b, "Bruno", "", "", "", 4),
            (b, "bRUNO", "bravo-2", "", "", 7),         # names ignore case; the same connection again
            (c, "Chloe", "charlie", "Chlo", "c2", 4),   # a change needs the old pair
            (c, "Chloe", "charlie-3", "ALICE", "c2", 1),  # another account's name
            (c, "Chloe", "charlie-3", "Chlo", "", 6),   # an empty new password
            (c, "Esther", "echo-5", "Estelle", "e6", 6),  # an expired account
            (c, "Dmitri", "delta-4", "Bruno", "d5", 1),
            (c, "Chloe", "charlie-3", "Chlo", "c2", 7),
            (c, "Chloe", "charlie-3", "", "", 4),       # the old name is gone
            (c, "chlo", "c2", "", "", 7),
            (c, "chlo", "c2", "CHLO", "c3", 7),         # a change of case only
        ]
        ids = set()
        for conn, name, password, new_name, new_password, code in cases:
            with self.subTest(name=name, new_name=new_name):
                answer = self.login(conn, name, password, new_name, new_password)
                self.assertEqual(answer["code"], code)
                if code == 7:
                    self.assertEqual(len(bytes.fromhex(answer["hex"])), 8)
                    self.assertNotEqual(answer["id"], 0)
                    ids.add(answer["id"])
                else:
                    self.assertEqual(len(bytes.fromhex(answer["hex"])), 4)
        self.assertEqual(len(ids), 5)  # every acceptance its own id

    def test_the_name_as_sent_and_a_new_login_freeing_the_seat(self):
        s = self.server
        watcher = s.person()
        p = s.person(name="bRuNo", password="bravo-2")
        s.take(p, 4, 0, name="Someone Else")
        self.assertEqual(s.read(watcher)[0]["name"], "bRuNo")
        s.read(p)
        self.login(p, "Alice", "alpha-1")
        left = s.read(watcher)
        self.assertEqual([(f["type"], f["name"], f["table"]) for f in left], [(5, "bRuNo", 4)])
        self.assertIsNone(s.table(WAR, 4))
        # A failed login leaves the connection as it was: the next one works.
        self.assertEqual(self.login(p, "Alice", "nope")["code"], 4)
        s.take(p, 4, 0)
        self.assertEqual(s.read(watcher), [])  # no longer logged in: nothing happens
        self.assertEqual(self.login(p, "Alice", "alpha-1")["code"], 7)


class OpenRegistration(ServerCase):
    accounts = None

    def test_unknown_names_register_at_their_first_login(self):
        s = self.server
        a, b = s.person(), s.person()
        self.assertEqual(Logins.login(self, a, "Zed", "z-1")["code"], 7)
        self.assertEqual(Logins.login(self, b, "ZED", "z-2")["code"], 4)
        self.assertEqual(Logins.login(self, b, "zed", "z-1")["code"], 5)
        self.assertEqual(Logins.login(self, b, "Yan", "")["code"], 4)
        s.ok(cmd="close", conn=a)
        self.assertEqual(Logins.login(self, b, "zed", "z-1")["code"], 7)

    def test_a_port_full_of_long_names_fits_one_frame(self):
        s = self.server
        names = []
        for i in range(63):
            conn = s.person(WHIST, name=f"{i:02d}" + "n" * 62, password="p")
            s.take(conn, 1 + i // 4, i % 4)
            names.append(f"{i:02d}" + "n" * 62)
        asker = s.person(WHIST)
        s.read(asker)
        s.send(asker, 3)
        (answer,) = s.read(asker)
        payload = bytes.fromhex(answer["hex"])
        self.assertLessEqual(len(payload), 8184)
        entries = answer["entries"]
        self.assertEqual(len(entries), 63)
        self.assertEqual(len({len(e["name"]) for e in entries}), 1)  # every name cut alike
        for entry, name in zip(entries, names):
            self.assertTrue(name.startswith(entry["name"]) and len(entry["name"]) >= 50)
        self.assertEqual(payload[-4:], u32(0))


class Seats(ServerCase):
    def test_table_list_to_anyone(self):
        s = self.server
        c = self.client()
        c.send(3)
        (kind, payload), = c.frames(1)
        self.assertEqual((kind, payload), (3, u32(0)))
        a = s.person(name="Alice", password="alpha-1")
        b = s.person(name="Bruno", password="bravo-2")
        s.take(a, 32, 2)
        s.take(b, 32, 0)
        robot = s.person()
        s.take(robot, 1, 0, computer=1, name="Robot")  # refused: nobody at table 1
        c.frames(3)
        c.send(3)
        (kind, payload), = c.frames(1)
        entries = gameserver.parse_table_list(payload)
        self.assertEqual([(e["table"], e["seat"], e["busy"], e["computer"], e["name"]) for e in entries],
                         [(32, 0, 1, 0, "Bruno"), (32, 2, 1, 0, "Alice")])
        self.assertEqual(payload[-4:], u32(0))

    def test_take_rules(self):
        s = self.server
        watcher = s.person()                     # not logged in: still told of every seat
        a = s.person(name="Alice", password="alpha-1")
        b = s.person(name="Bruno", password="bravo-2")
        stranger = s.person()
        refused = [
            (a, 0, 0), (a, 33, 0), (a, 5, 1), (a, 5, 3), (a, 5, 4),   # no such table or seat at War
            (stranger, 5, 0),                                          # not logged in
        ]
        for conn, table, seat in refused:
            with self.subTest(table=table, seat=seat):
                s.take(conn, table, seat)
                for other in (watcher, a, b, stranger):
                    self.assertEqual(s.read(other), [])
        s.take(a, 5, 2, name="Mallory")
        echo = s.read(a)
        self.assertEqual([(f["type"], f.get("name")) for f in echo], [(7, "Alice"), (12, None)])
        self.assertEqual(s.read(watcher)[0], echo[0])
        self.assertEqual(s.read(b), [echo[0]])
        s.take(b, 5, 2)                          # taken: nothing to anyone
        self.assertEqual(s.read(b) + s.read(a) + s.read(watcher), [])
        # Moving: the earlier seat is freed first.
        s.take(a, 6, 0)
        moved = s.read(watcher)
        self.assertEqual([(f["type"], f["table"], f["seat"]) for f in moved], [(5, 5, 2), (7, 6, 0)])
        self.assertEqual(bytes.fromhex(moved[1]["hex"])[131], 0)

    def test_host_is_told_after_the_echo_and_handed_on(self):
        s = self.server
        a = s.person(WHIST, "Alice", "alpha-1")
        b = s.person(WHIST, "Bruno", "bravo-2")
        c = s.person(WHIST, "Chloe", "charlie-3")
        s.take(a, 3, 1)
        self.assertEqual(s.types(a), [7, 12])
        s.take(b, 3, 3)
        s.take(c, 3, 0)
        self.assertEqual(s.types(b), [7, 7, 7])
        self.assertEqual(s.types(c), [7, 7, 7])
        self.assertEqual(s.table(WHIST, 3)["host_login"], "Alice")
        s.ok(cmd="close", conn=a)
        self.assertEqual(s.types(b), [5, 12])    # seated longest
        self.assertEqual(s.types(c), [5])
        s.take(b, 4, 0)                          # the host moves on: Chloe is left
        self.assertEqual(s.types(c), [5, 12, 7])  # handed on as the seat is freed
        self.assertEqual(s.types(b), [5, 7, 12])  # and hosts the empty table it took

    def test_computer_seats(self):
        s = self.server
        a = s.person(WHIST, "Alice", "alpha-1")
        s.take(a, 2, 0)
        s.read(a)
        robot = s.person(WHIST)
        s.take(robot, 9, 1, computer=1, name="Robot")        # nobody at table 9
        self.assertEqual(s.read(a), [])
        s.take(robot, 2, 1, computer=1, name="Robot")
        got = s.read(a)
        self.assertEqual([(f["type"], f["name"], f["computer"]) for f in got], [(7, "Robot", 1)])
        s.take(robot, 2, 2, computer=1, name="Robot")        # one seat a connection
        self.assertEqual(s.read(a), [])
        b = s.person(WHIST, "Bruno", "bravo-2")
        s.take(b, 2, 2, computer=1, name="Bruno's robot")    # a logged-in connection is a person
        failed = s.person(WHIST)
        s.ok(cmd="login", conn=failed, name="Bruno", password="x")
        s.take(failed, 2, 3, computer=1, name="R2")          # it tried to log in once
        self.assertEqual(s.read(a), [])
        s.send(robot, 9, "Robot: hi".encode("utf-16-le") + b"\0\0")
        self.assertEqual(s.read(a), [])                      # a computer seat does not chat
        s.ok(cmd="close", conn=robot)
        self.assertEqual([(f["type"], f["seat"]) for f in s.read(a)], [(5, 1)])

    def test_seats_are_freed_by_leave_quit_and_close(self):
        s = self.server
        watcher = s.person()
        a = s.person(name="Alice", password="alpha-1")
        s.take(a, 7, 0)
        s.read(watcher)
        # The record's content is not trusted: the sender's own seat goes.
        s.send(a, 5, gameserver.seat_record("Bruno", 3, 2, 0))
        self.assertEqual([(f["type"], f["name"], f["table"], f["seat"]) for f in s.read(watcher)],
                         [(5, "Alice", 7, 0)])
        s.send(a, 5, gameserver.seat_record("Alice", 7, 0, 0))  # no seat now: nothing
        self.assertEqual(s.read(watcher), [])
        s.take(a, 7, 0)
        s.send(a, 4)
        self.assertEqual(s.types(watcher), [7, 5])
        c = self.client()
        c.send(8, gameserver.login_record("Bruno", "bravo-2"))
        self._accepted(c)
        c.send(7, gameserver.seat_record("Bruno", 7, 2, 0))
        self.assertEqual([f["type"] for f in s.read(watcher, 1, 3)], [7])
        c.close()
        left = s.read(watcher, 1, 3)
        self.assertEqual([(f["type"], f["name"]) for f in left], [(5, "Bruno")])

    def _accepted(self, c):
        (kind, payload), = c.frames(1)
        self.assertEqual(kind, 8)
        self.assertEqual(struct.unpack("<I", payload[:4])[0], 7)
        return payload


class GameStart(ServerCase):
    server_args = ("--seed", "4242")

    def test_a_full_table_starts_with_the_seed_and_goes_busy(self):
        s = self.server
        a = s.person(name="Alice", password="alpha-1")
        b = s.person(name="Bruno", password="bravo-2")
        s.take(a, 1, 0)
        s.take(b, 1, 2)
        host_id = s.ok(cmd="state")["games"][0]["connections"][0]["player_id"]
        for conn in (a, b):
            start = [f for f in s.read(conn) if f["type"] == 1]
            self.assertEqual([(f["host"], f["seed"]) for f in start], [(host_id, 4242)])
        self.assertTrue(s.table(WAR, 1)["busy"])
        s.send(b, 5)                             # a freed seat ends the game
        self.assertFalse(s.table(WAR, 1)["busy"])
        s.ok(cmd="seed", game=WAR, table=1, seed=99)
        robot = s.person()
        s.take(robot, 1, 2, computer=1, name="Robot")
        self.assertEqual([(f["type"], f.get("seed")) for f in s.read(a)][-1], (1, 99))
        self.assertEqual(s.read(robot)[-1]["type"], 7)  # a computer seat is not told of the start
        self.assertFalse(s.cmd(cmd="seed", seed=0)["ok"])


class RandomSeeds(ServerCase):
    def test_a_random_seed_is_never_0(self):
        s = self.server
        seeds = set()
        a = s.person(name="Alice", password="alpha-1")
        s.take(a, 1, 0)
        for _ in range(20):
            robot = s.person()
            s.take(robot, 1, 2, computer=1, name="R")
            seeds.add([f for f in s.read(a) if f["type"] == 1][0]["seed"])
            s.ok(cmd="close", conn=robot)
        self.assertNotIn(0, seeds)
        self.assertGreater(len(seeds), 1)


class Relay(ServerCase):
    def test_what_is_relayed_to_whom(self):
        s = self.server
        host = s.person(WHIST, "Alice", "alpha-1")
        guest = s.person(WHIST, "Bruno", "bravo-2")
        other = s.person(WHIST, "Chloe", "charlie-3")   # at another table
        unseated = s.person(WHIST, "Dmitri", "delta-4")
        s.take(host, 1, 0)
        s.take(guest, 1, 2)
        robot = s.person(WHIST)
        s.take(robot, 1, 1, computer=1, name="Robot")
        s.take(other, 2, 0)
        for conn in (host, guest, other, unseated, robot):
            s.read(conn)

        def move(seat, length=16):
            r = bytearray(length)
            if length > 9:
                r[9] = seat
            r[0] = 0x33
            return bytes(r)

        chat = "Mallory: hello".encode("utf-16-le") + b"\0\0"
        cases = [
            # (sender, type, payload, relayed payload or None)
            (guest, 9, chat, "Bruno: hello".encode("utf-16-le") + b"\0\0"),
            (guest, 9, "no colon".encode("utf-16-le"), "Bruno: no colon".encode("utf-16-le") + b"\0\0"),
            (guest, 9, b"a\0b", None),                       # an odd length
            (host, 10, b"\x01", b"\x01"),
            (guest, 10, b"\x01", None),                      # only the host starts a hand
            (host, 11, b"\x02\x03", b"\x02\x03"),
            (guest, 11, b"\x02\x03", None),
            (guest, 13, move(2), move(2)),                   # lobby seat 2 is game seat 2 at Whist
            (guest, 13, move(0), None),                      # another seat's move
            (guest, 13, move(2, 15), None),                  # not Whist's length
            (guest, 13, move(2, 24), None),
            (host, 13, move(0), move(0)),
            (guest, 2, b"x", None),
            (guest, 6, b"", None),
            (guest, 12, b"", None),
            (guest, 14, b"", None),
            (guest, 15, b"", None),
            (guest, 0, b"", None),
            (guest, 1, u32(1, 1), None),
        ]
        for sender, kind, payload, relayed in cases:
            with self.subTest(kind=kind, payload=payload.hex()):
                s.send(sender, kind, payload)
                receiver = guest if sender is host else host
                got = s.read(receiver)
                if relayed is None:
                    self.assertEqual(got, [])
                else:
                    self.assertEqual([(f["type"], bytes.fromhex(f["hex"])) for f in got], [(kind, relayed)])
                for conn in (sender, other, unseated, robot):
                    self.assertEqual(s.read(conn), [])
        s.send(unseated, 9, chat)                            # not seated: nobody hears it
        s.send(other, 9, chat)                               # alone at its table
        self.assertEqual(s.read(host) + s.read(guest), [])

    def test_war_maps_lobby_seat_2_to_game_seat_1(self):
        s = self.server
        a = s.person(WAR, "Alice", "alpha-1")
        b = s.person(WAR, "Bruno", "bravo-2")
        s.take(a, 1, 0)
        s.take(b, 1, 2)
        s.read(a)
        for seat, relayed in ((2, False), (1, True)):
            r = bytearray(16)
            r[9] = seat
            s.send(b, 13, bytes(r))
            self.assertEqual(len(s.read(a)), 1 if relayed else 0)


class Stopping(unittest.TestCase):
    def check_down(self, server, clients, expect_code=0):
        for c in clients:
            kinds = [k for k, _ in c.frames(1, 5)]
            self.assertEqual(kinds, [14])
        self.assertEqual(server.process.wait(10), expect_code)
        server.stop()
        for c in clients:
            c.close()

    def test_sigterm_sigint_down_and_max_seconds(self):
        for how in ("SIGTERM", "SIGINT", "down", "max-seconds"):
            with self.subTest(how):
                extra = ("--max-seconds", "1") if how == "max-seconds" else ()
                server = Server(*extra, games=(WAR,))
                c = Client(WAR_PORT)
                server.ok(cmd="wait", game=WAR, connections=1, timeout=5)
                if how == "down":
                    server.ok(cmd="down")
                elif how != "max-seconds":
                    server.process.send_signal(getattr(signal, how))
                self.check_down(server, [c])


class Control(ServerCase):
    def test_log_raw_drop_and_no_password_anywhere(self):
        s = self.server
        c = self.client()
        c.send(8, gameserver.login_record("Alice", "alpha-1", "", ""))
        self.assertEqual(c.frames(1)[0][0], 8)
        conn = c.id
        entries = s.ok(cmd="log", conn=conn)["entries"]
        self.assertEqual([(e["dir"], e["type"]) for e in entries], [("in", 8), ("out", 8)])
        self.assertEqual(entries[0]["login"], "Alice")
        self.assertEqual(entries[0]["password_sha256"], gameserver.digest("alpha-1"))
        self.assertNotIn("hex", entries[0])
        # Bytes as a test wants them: split, joined, broken.
        s.ok(cmd="raw", conn=conn, hex=(frame(12) + frame(9, b"h\0\0\0")).hex())
        self.assertEqual(c.frames(2), [(12, b""), (9, b"h\0\0\0")])
        s.ok(cmd="drop", conn=conn)
        self.assertTrue(c.closed())
        self.assertFalse(s.cmd(cmd="raw", conn=conn, hex="00")["ok"])
        self.assertFalse(s.cmd(cmd="nonsense")["ok"])
        self.assertFalse(s.cmd(cmd="send", conn=999, type=3)["ok"])
        s.lines.write("not json\n[1, 2]\n")
        s.lines.flush()
        self.assertFalse(json.loads(s.lines.readline())["ok"])
        self.assertFalse(json.loads(s.lines.readline())["ok"])
        everything = json.dumps(s.ok(cmd="log")) + json.dumps(s.ok(cmd="state"))
        time.sleep(0.2)
        everything += s.output()
        for secret in ("alpha-1", "alpha-1".encode("utf-16-le").hex()):
            self.assertNotIn(secret, everything)

    def test_a_waiting_read_answers_when_the_frames_come(self):
        s = self.server
        a = s.person(name="Alice", password="alpha-1")
        c = self.client()
        c.send(8, gameserver.login_record("Bruno", "bravo-2"))
        c.frames(1)
        c.send(7, gameserver.seat_record("Bruno", 3, 0, 0))
        frames = s.read(a, 1, 5)
        self.assertEqual([f["type"] for f in frames], [7])
        started = time.monotonic()
        answer = s.ok(cmd="read", conn=a, count=1, timeout=0.3)
        self.assertTrue(answer["timed_out"])
        self.assertGreaterEqual(time.monotonic() - started, 0.25)


class Robustness(ServerCase):
    def test_random_frames_from_many_connections(self):
        rng = random.Random(5)
        s = self.server
        clients = [self.client(WAR_PORT if i % 2 else WHIST_PORT) for i in range(16)]
        for round_ in range(40):
            for c in clients:
                kind = rng.choice([1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 999])
                length = rng.choice([0, 1, 2, 8, 15, 16, 24, 131, 132, 133, 511, 512, 513, rng.randrange(0, 2000)])
                payload = bytes(rng.randrange(256) for _ in range(length))
                if kind == 8 and length == 512 and rng.random() < 0.5:
                    payload = gameserver.login_record(rng.choice(["Alice", "Bruno", "Chloe"]),
                                                      rng.choice(["alpha-1", "bravo-2", "x"]))
                if kind == 7 and rng.random() < 0.7:
                    payload = gameserver.seat_record("x", rng.randrange(0, 34), rng.randrange(0, 5),
                                                     rng.randrange(0, 2))
                try:
                    c.sock.sendall(frame(kind % 65536, payload))
                except OSError:
                    pass
        for c in clients:
            c.frames(10_000, 0.05)
        for i in range(8):
            p = s.person(WAR if i % 2 else WHIST)
            for _ in range(50):
                s.send(p, rng.randrange(0, 16), bytes(rng.randrange(256) for _ in range(rng.randrange(0, 300))))
        self.assertTrue(s.ok(cmd="state")["ok"])
        fresh = self.client()
        fresh.send(3)
        self.assertEqual(fresh.frames(1)[0][0], 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
