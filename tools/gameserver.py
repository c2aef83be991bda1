#!/usr/bin/env python3
"""Vantrel's game server: the lobby of 32 tables, logins, seats, game starts
and the relay of the games' frames between the programs at a table.

    python3 tools/gameserver.py                 # every game, this machine only
    python3 tools/gameserver.py --bind 0.0.0.0  # players across a network

One TCP port per game: the word 56000 + game index with its two bytes
swapped (War, index 18, is port 53978). The protocol carries the password in
plain text; this server keeps it in memory only and never writes it out.

Tests drive it through its control port (--control PORT on 127.0.0.1, 0
picks a free one; it prints "READY control=<port>" once everything listens):
one JSON object per line each way, answered in order, {"ok": false,
"error": ...} for a bad one. "timeout" (seconds, at most 60) lets a request
wait; the requests behind it wait too.

    {"cmd": "state"}                      tables, seats, hosts, logins per port
    {"cmd": "log", "conn": N?}            every frame in and out, in order
                                          (a login's passwords as SHA-256 digests)
    {"cmd": "seed", "seed": S, "game": G?, "table": T?}   fixes the seed
    {"cmd": "raw", "conn": N, "hex": ...} bytes to a socket connection, one write
    {"cmd": "drop", "conn": N}            closes a connection
    {"cmd": "down"}                       message 14 to everyone, then exit
    {"cmd": "wait", "game": G, "connections": K, "timeout": S}
                                          until K socket connections: their ids
  Virtual persons, connections the server treats like sockets:
    {"cmd": "open", "game": G}            a new one: {"conn": N}
    {"cmd": "login", "conn": N, "name", "password", "new_name"?, "new_password"?}
    {"cmd": "take" | "leave", "conn": N, "table", "seat", "computer"?, "name"?}
    {"cmd": "send", "conn": N, "type": T, "hex": payload}   or "bytes": a raw stream
    {"cmd": "read", "conn": N, "count": K?, "timeout": S?}  the frames it got since
                                          the last read, each with its fields decoded
    {"cmd": "close", "conn": N}

Python 3 standard library only.
"""

import argparse
import hashlib
import json
import random
import selectors
import signal
import socket
import struct
import sys
import time
import traceback
from collections import deque

MARKER = 0xE255A089
HEADER = struct.Struct("<IHH")
HEADER_SIZE = 8
MAX_PAYLOAD = 8192 - HEADER_SIZE
PORT_BASE = 56000
MAX_CONNECTIONS = 64        # per port, virtual persons included
MAX_CONTROL_CONNECTIONS = 8
MAX_OUT_BYTES = 4 << 20     # a peer that reads nothing is dropped past this
MAX_CONTROL_LINE = 1 << 20
MAX_LOG_ENTRIES = 20000
LOG_HEX_BYTES = 2048        # of each frame's payload
TABLES = 32
NAME_UNITS = 64
SEAT_RECORD = 132
LOGIN_RECORD = 512
CHAT_UNITS = 1023

MSG_GAME_START = 1
MSG_TABLE_LIST = 3
MSG_QUIT_ONLINE = 4
MSG_SEAT_LEAVE = 5
MSG_SEAT_TAKE = 7
MSG_LOGIN = 8
MSG_CHAT = 9
MSG_START_HAND = 10
MSG_GAME_OPTIONS = 11
MSG_YOU_ARE_HOST = 12
MSG_MOVE = 13
MSG_SERVER_DOWN = 14

LOGIN_CHANGE_TAKEN = 1
LOGIN_EXPIRED = 3
LOGIN_INVALID = 4
LOGIN_IN_USE = 5
LOGIN_CHANGE_REFUSED = 6
LOGIN_ACCEPTED = 7


class Game:
    """One row of the game table: what the server must know of a game.

    seats: 2, 3 or 4 (two seats sit at lobby seats 0 and 2).
    record: the length of the game's move record (message 13).
    seat_at, seat_width: where the record names its seat (a byte, or a u32).
    partner_kinds: (offset of the kind byte, kinds) of records that the
    partner of the named seat sends (answers to that seat's question).
    """

    def __init__(self, name, index, seats, record, seat_at, seat_width=1, partner_kinds=None):
        self.name = name
        self.index = index
        self.seats = seats
        self.record = record
        self.seat_at = seat_at
        self.seat_width = seat_width
        self.partner_kinds = partner_kinds

    @property
    def seat_set(self):
        return (0, 2) if self.seats == 2 else tuple(range(self.seats))

    def game_seat(self, lobby_seat):
        if self.seats == 2:
            return {0: 0, 2: 1}.get(lobby_seat)
        return lobby_seat

    def sending_seat(self, record):
        """The game seat that sends this move record, or None."""
        if len(record) != self.record:
            return None
        if self.seat_width == 4:
            seat = struct.unpack_from("<I", record, self.seat_at)[0]
        else:
            seat = record[self.seat_at]
        if seat >= self.seats:
            return None
        if self.partner_kinds and record[self.partner_kinds[0]] in self.partner_kinds[1]:
            seat = (seat + self.seats // 2) % self.seats
        return seat


# One row per game the program offers online; each game adds its own.
GAMES = {g.index: g for g in (
    # The answers to an ask to go out name the asker and come from its partner.
    Game("Arlington", 0, seats=2, record=16, seat_at=9),
    Game("Bezique", 1, seats=2, record=16, seat_at=9),
    Game("Canasta", 2, seats=4, record=16, seat_at=9, partner_kinds=(10, (8, 9))),
    Game("Comet", 3, seats=4, record=16, seat_at=9),
    Game("FunnyGame", 8, seats=4, record=16, seat_at=9),
    Game("GermanWhist", 9, seats=2, record=16, seat_at=9),
    Game("Jass", 10, seats=2, record=16, seat_at=9),
    # The smart-card games play no moves at a table: the framework's record.
    Game("Durok", 4, seats=2, record=24, seat_at=23),
    Game("Euchre", 5, seats=4, record=16, seat_at=9),
    Game("Exacta", 6, seats=4, record=16, seat_at=9),
    Game("Fantan", 7, seats=4, record=16, seat_at=9),
    Game("Knaves", 11, seats=3, record=16, seat_at=9),
    Game("KnockoutWhist", 23, seats=4, record=16, seat_at=9),
    Game("OhHell", 12, seats=4, record=16, seat_at=9),
    Game("SCBlackJack", 21, seats=2, record=16, seat_at=9),
    Game("SCPoker", 22, seats=2, record=16, seat_at=9),
    Game("Scotch", 13, seats=4, record=16, seat_at=9),
    Game("Skat", 14, seats=3, record=16, seat_at=9),
    Game("Spades", 15, seats=4, record=16, seat_at=9),
    Game("Spite", 16, seats=2, record=12, seat_at=4, seat_width=4),
    Game("Tablanette", 17, seats=2, record=20, seat_at=18),
    Game("War", 18, seats=2, record=16, seat_at=9),
    Game("Whist", 19, seats=4, record=16, seat_at=9),
    Game("Zetema", 20, seats=4, record=16, seat_at=9),
)}


def wire_port(index):
    word = PORT_BASE + index
    return ((word & 0xFF) << 8) | (word >> 8)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def read_text(data, units):
    """A UTF-16LE field of `units` units, to its NUL or its end."""
    raw = data[:2 * units]
    for i in range(0, len(raw) - 1, 2):
        if raw[i] == 0 and raw[i + 1] == 0:
            raw = raw[:i]
            break
    return raw[:len(raw) & ~1].decode("utf-16-le", "surrogatepass")


def name_field(text):
    return utf16(text[:NAME_UNITS]).ljust(2 * NAME_UNITS, b"\0")[:2 * NAME_UNITS]


def seat_record(name, table, seat, computer):
    return name_field(name) + bytes((table, seat, 1 if computer else 0, 0))


def login_record(name, password, new_name="", new_password=""):
    return name_field(name) + name_field(password) + name_field(new_name) + name_field(new_password)


def digest(text):
    return hashlib.sha256(text.encode("utf-8", "surrogatepass")).hexdigest()


def describe(kind, payload):
    """What the control port shows of a payload the server sent."""
    try:
        if kind in (MSG_SEAT_TAKE, MSG_SEAT_LEAVE) and len(payload) == SEAT_RECORD:
            return {"name": read_text(payload, NAME_UNITS), "table": payload[128], "seat": payload[129],
                    "computer": payload[130]}
        if kind == MSG_LOGIN and len(payload) >= 4:
            code = struct.unpack_from("<I", payload)[0]
            out = {"code": code}
            if len(payload) >= 8:
                out["id"] = struct.unpack_from("<I", payload, 4)[0]
            return out
        if kind == MSG_GAME_START and len(payload) == 8:
            host, seed = struct.unpack("<II", payload)
            return {"host": host, "seed": seed}
        if kind == MSG_CHAT:
            return {"text": read_text(payload, len(payload) // 2)}
        if kind == MSG_TABLE_LIST:
            return {"entries": parse_table_list(payload)}
    except (struct.error, IndexError, UnicodeDecodeError):
        pass
    return {}


def parse_table_list(payload):
    entries, pos = [], 0
    while pos + 4 <= len(payload) and struct.unpack_from("<I", payload, pos)[0] != 0:
        if pos + 12 > len(payload):
            break
        table, seat, busy, computer, n = struct.unpack_from("<BBBBI", payload, pos + 4)
        if pos + 12 + 2 * n > len(payload):
            break
        name = payload[pos + 12:pos + 12 + 2 * n].decode("utf-16-le", "surrogatepass")
        entries.append({"table": table, "seat": seat, "busy": busy, "computer": computer, "name": name})
        pos += 12 + 2 * n
    return entries


class Accounts:
    """Names match ignoring case, passwords exactly. Without a file every
    unknown name is registered at its first login, in memory only."""

    def __init__(self, path=None):
        self.open = path is None
        self.by_key = {}
        if path:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            for item in data.get("accounts", []) if isinstance(data, dict) else data:
                self.add(str(item["name"]), str(item["password"]), bool(item.get("expired", False)))

    @staticmethod
    def key(name):
        return name.lower()

    def add(self, name, password, expired=False):
        account = {"name": name, "password": password, "expired": expired}
        self.by_key[self.key(name)] = account
        return account

    def find(self, name):
        return self.by_key.get(self.key(name))

    def rename(self, account, name, password):
        del self.by_key[self.key(account["name"])]
        account["name"], account["password"] = name, password
        self.by_key[self.key(name)] = account


class Connection:
    def __init__(self, server, listener, sock=None, peer=""):
        self.id = server.new_id()
        self.server = server
        self.listener = listener
        self.sock = sock
        self.peer = peer
        self.virtual = sock is None
        self.inbox = deque(maxlen=10000)  # a virtual person's frames from the server
        self.inbuf = bytearray()
        self.outbuf = bytearray()
        self.writing = False
        self.closed = False
        self.login = None          # the name exactly as this connection sent it
        self.account = None
        self.player_id = 0
        self.sent_login = False    # a person's connection; a computer seat's never logs in
        self.seat = None           # (table, lobby seat)
        self.seat_name = ""
        self.computer = False
        self.seated_order = 0


class Table:
    def __init__(self, number):
        self.number = number
        self.seats = {}            # lobby seat -> Connection
        self.host = None
        self.busy = False
        self.seed = None           # fixed by --seed or the control port

    def persons(self):
        return [c for c in self.seats.values() if not c.computer]


class Listener:
    def __init__(self, game, sock):
        self.game = game
        self.sock = sock
        self.port = sock.getsockname()[1] if sock else wire_port(game.index)
        self.connections = []
        self.tables = {n: Table(n) for n in range(1, TABLES + 1)}


class ControlClient:
    def __init__(self, sock):
        self.sock = sock
        self.inbuf = bytearray()
        self.outbuf = bytearray()
        self.requests = deque()    # parsed, not yet answered
        self.deadline = None       # of the request waiting at the front
        self.closed = False


class ControlError(Exception):
    pass


class Server:
    def __init__(self, args):
        self.args = args
        self.accounts = Accounts(args.accounts)
        self.selector = selectors.DefaultSelector()
        self.listeners = {}        # game index -> Listener
        self.controls = []
        self.virtuals = {}         # every virtual person, closed ones too
        self.control_sock = None
        self.next_conn = 0
        self.next_player = 1000
        self.next_order = 0
        self.log = deque(maxlen=MAX_LOG_ENTRIES)
        self.log_seq = 0
        self.stop_reason = None
        self.random = random.SystemRandom()
        self.deadline = time.monotonic() + args.max_seconds if args.max_seconds else None
        self.wake_r, self.wake_w = socket.socketpair()
        self.wake_r.setblocking(False)
        self.wake_w.setblocking(False)

    # ---- Set-up

    def new_id(self):
        self.next_conn += 1
        return self.next_conn

    def bind(self, games):
        for index in games:
            game = GAMES[index]
            port = wire_port(index)
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                sock.bind((self.args.bind, port))
                sock.listen(MAX_CONNECTIONS)
            except OSError as e:
                sock.close()
                raise SystemExit(f"gameserver: cannot listen on {self.args.bind} port {port} ({game.name}): {e}")
            sock.setblocking(False)
            listener = Listener(game, sock)
            self.listeners[index] = listener
            self.selector.register(sock, selectors.EVENT_READ, ("listen", listener))
        if self.args.control is not None:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                sock.bind(("127.0.0.1", self.args.control))
                sock.listen(MAX_CONTROL_CONNECTIONS)
            except OSError as e:
                sock.close()
                raise SystemExit(f"gameserver: cannot listen on 127.0.0.1 port {self.args.control} (control): {e}")
            sock.setblocking(False)
            self.control_sock = sock
            self.selector.register(sock, selectors.EVENT_READ, ("control-listen", None))
        self.selector.register(self.wake_r, selectors.EVENT_READ, ("wake", None))

    def ready_line(self):
        if self.control_sock:
            return f"READY control={self.control_sock.getsockname()[1]}"
        return "READY"

    # ---- Log: every frame in and out, passwords as digests only

    def note(self, text):
        print(f"gameserver: {text}", file=sys.stderr, flush=True)

    def record(self, conn, direction, kind=None, payload=b"", raw=None):
        self.log_seq += 1
        entry = {"seq": self.log_seq, "conn": conn.id, "dir": direction}
        if raw is not None:
            entry["raw"] = raw[:LOG_HEX_BYTES].hex()
            entry["length"] = len(raw)
        else:
            entry["type"] = kind
            entry["length"] = len(payload)
            if kind == MSG_LOGIN and direction == "in":
                # A login's password fields are never shown, only digests.
                if len(payload) == LOGIN_RECORD:
                    entry["login"] = read_text(payload, NAME_UNITS)
                    entry["password_sha256"] = digest(read_text(payload[128:], NAME_UNITS))
                    entry["new_login"] = read_text(payload[256:], NAME_UNITS)
                    entry["new_password_sha256"] = digest(read_text(payload[384:], NAME_UNITS))
            else:
                entry["hex"] = payload[:LOG_HEX_BYTES].hex()
        self.log.append(entry)
        if self.args.trace:
            print("frame " + json.dumps(entry), file=sys.stderr, flush=True)

    # ---- Connections

    def accept(self, listener):
        while True:
            try:
                sock, peer = listener.sock.accept()
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            if len(listener.connections) >= MAX_CONNECTIONS:
                sock.close()
                self.note(f"port {listener.port}: connection from {peer[0]} refused, {MAX_CONNECTIONS} already")
                continue
            sock.setblocking(False)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn = Connection(self, listener, sock, f"{peer[0]}:{peer[1]}")
            listener.connections.append(conn)
            self.selector.register(sock, selectors.EVENT_READ, ("conn", conn))
            self.note(f"port {listener.port}: connection {conn.id} from {conn.peer}")

    def open_virtual(self, listener):
        if len(listener.connections) >= MAX_CONNECTIONS:
            raise ControlError(f"port {listener.port} has {MAX_CONNECTIONS} connections")
        conn = Connection(self, listener)
        listener.connections.append(conn)
        self.virtuals[conn.id] = conn
        return conn

    def close(self, conn, why=""):
        if conn.closed:
            return
        conn.closed = True
        if conn in conn.listener.connections:
            conn.listener.connections.remove(conn)
        self.free_seat(conn)
        if conn.sock:
            try:
                self.selector.unregister(conn.sock)
            except (KeyError, ValueError):
                pass
            conn.sock.close()
        self.note(f"port {conn.listener.port}: connection {conn.id} closed{': ' + why if why else ''}")

    def readable(self, conn):
        try:
            data = conn.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError as e:
            self.close(conn, str(e))
            return
        if not data:
            self.close(conn, "by the peer")
            return
        self.feed(conn, data)

    def feed(self, conn, data):
        """Bytes from the connection, cut into frames."""
        conn.inbuf += data
        while len(conn.inbuf) >= HEADER_SIZE and not conn.closed:
            marker, length, kind = HEADER.unpack_from(conn.inbuf)
            if marker != MARKER or length > MAX_PAYLOAD:
                # A stream that lost its framing cannot be trusted again.
                self.record(conn, "in", raw=bytes(conn.inbuf[:HEADER_SIZE]))
                self.close(conn, "bad frame header")
                return
            if len(conn.inbuf) < HEADER_SIZE + length:
                return
            payload = bytes(conn.inbuf[HEADER_SIZE:HEADER_SIZE + length])
            del conn.inbuf[:HEADER_SIZE + length]
            self.record(conn, "in", kind, payload)
            try:
                self.handle(conn, kind, payload)
            except Exception:  # a fault of this server: that connection goes, the others stay
                self.note(f"connection {conn.id}: {traceback.format_exc()}")
                self.close(conn, "server fault")

    def send(self, conn, kind, payload=b""):
        if conn.closed:
            return
        self.record(conn, "out", kind, payload)
        if conn.virtual:
            conn.inbox.append((kind, payload))
            return
        self.write(conn, HEADER.pack(MARKER, len(payload), kind) + payload)

    def write(self, conn, data):
        conn.outbuf += data
        if len(conn.outbuf) > MAX_OUT_BYTES:
            self.close(conn, "reads nothing")
            return
        self.flush(conn)

    def flush(self, conn):
        while conn.outbuf and not conn.closed:
            try:
                sent = conn.sock.send(conn.outbuf)
            except (BlockingIOError, InterruptedError):
                break
            except OSError as e:
                self.close(conn, str(e))
                return
            del conn.outbuf[:sent]
        if conn.closed:
            return
        want = bool(conn.outbuf)
        if want != conn.writing:
            conn.writing = want
            events = selectors.EVENT_READ | (selectors.EVENT_WRITE if want else 0)
            self.selector.modify(conn.sock, events, ("conn", conn))

    def broadcast(self, listener, kind, payload):
        for conn in list(listener.connections):
            self.send(conn, kind, payload)

    # ---- The rules

    def handle(self, conn, kind, payload):
        if kind == MSG_LOGIN:
            self.on_login(conn, payload)
        elif kind == MSG_TABLE_LIST:
            self.send(conn, MSG_TABLE_LIST, self.table_list(conn.listener))
        elif kind == MSG_SEAT_TAKE:
            self.on_take(conn, payload)
        elif kind in (MSG_SEAT_LEAVE, MSG_QUIT_ONLINE):
            self.free_seat(conn)
        elif kind in (MSG_CHAT, MSG_START_HAND, MSG_GAME_OPTIONS, MSG_MOVE):
            self.relay(conn, kind, payload)
        # Everything else from a client is ignored.

    def on_login(self, conn, payload):
        if len(payload) != LOGIN_RECORD:
            return
        conn.sent_login = True
        name = read_text(payload, NAME_UNITS)
        password = read_text(payload[128:], NAME_UNITS)
        new_name = read_text(payload[256:], NAME_UNITS)
        new_password = read_text(payload[384:], NAME_UNITS)
        if conn.login is not None:
            self.free_seat(conn)
            conn.login, conn.account, conn.player_id = None, None, 0
        code, login, account = self.check_login(conn, name, password, new_name, new_password)
        if code != LOGIN_ACCEPTED:
            self.send(conn, MSG_LOGIN, struct.pack("<I", code))
            return
        self.next_player += 1
        conn.login, conn.account, conn.player_id = login, account, self.next_player
        self.note(f"port {conn.listener.port}: connection {conn.id} logged in as {login!r}")
        self.send(conn, MSG_LOGIN, struct.pack("<II", LOGIN_ACCEPTED, conn.player_id))

    def logged_in_elsewhere(self, conn, account):
        return any(c is not conn and c.account is account for c in conn.listener.connections)

    def check_login(self, conn, name, password, new_name, new_password):
        account = self.accounts.find(name) if name else None
        if new_name:
            # A change of login: the old pair first.
            if account is None or account["password"] != password:
                return LOGIN_INVALID, None, None
            if account["expired"] or not new_password:
                return LOGIN_CHANGE_REFUSED, None, None
            other = self.accounts.find(new_name)
            if other is not None and other is not account:
                return LOGIN_CHANGE_TAKEN, None, None
            if self.logged_in_elsewhere(conn, account):
                return LOGIN_IN_USE, None, None
            self.accounts.rename(account, new_name, new_password)
            return LOGIN_ACCEPTED, new_name, account
        if not name or not password:
            return LOGIN_INVALID, None, None
        if account is None:
            if not self.accounts.open:
                return LOGIN_INVALID, None, None
            account = self.accounts.add(name, password)
        if account["password"] != password:
            return LOGIN_INVALID, None, None
        if account["expired"]:
            return LOGIN_EXPIRED, None, None
        if self.logged_in_elsewhere(conn, account):
            return LOGIN_IN_USE, None, None
        return LOGIN_ACCEPTED, name, account

    def table_list(self, listener):
        seated = []
        for number in range(1, TABLES + 1):
            table = listener.tables[number]
            for seat in sorted(table.seats):
                occupant = table.seats[seat]
                seated.append((number, seat, table.busy, occupant.computer, occupant.seat_name))
        # One frame holds the list: with many long names each is cut alike.
        units = NAME_UNITS
        if seated:
            units = min(NAME_UNITS, ((MAX_PAYLOAD - 4) // len(seated) - 12) // 2)
        out = bytearray()
        for number, seat, busy, computer, name in seated:
            encoded = utf16(name[:units])
            out += struct.pack("<IBBBBI", 1, number, seat, 1 if busy else 0, 1 if computer else 0,
                               len(encoded) // 2) + encoded
        out += struct.pack("<I", 0)
        return bytes(out)

    def on_take(self, conn, payload):
        if len(payload) != SEAT_RECORD:
            return
        listener = conn.listener
        game = listener.game
        number, seat, computer = payload[128], payload[129], payload[130] != 0
        if not 1 <= number <= TABLES or seat not in game.seat_set:
            return
        table = listener.tables[number]
        if seat in table.seats:
            return  # taken: the client has no refusal, so nothing is sent
        if computer:
            # A computer seat's own connection: never logged in, one seat,
            # and only beside a person.
            if conn.sent_login or conn.seat is not None or not table.persons():
                return
            name = read_text(payload, NAME_UNITS)
        else:
            if conn.login is None or conn.computer:
                return
            name = conn.login
            self.free_seat(conn)
        self.next_order += 1
        conn.seat, conn.seat_name, conn.computer, conn.seated_order = (number, seat), name, computer, self.next_order
        table.seats[seat] = conn
        self.broadcast(listener, MSG_SEAT_TAKE, seat_record(name, number, seat, computer))
        if not computer and table.host is None:
            table.host = conn
            self.send(conn, MSG_YOU_ARE_HOST)
        self.start_if_full(listener, table)

    def start_if_full(self, listener, table):
        if table.busy or not table.persons():
            return
        if any(seat not in table.seats for seat in listener.game.seat_set):
            return
        table.busy = True
        seed = table.seed or self.args.seed or self.random.randint(1, 0xFFFFFFFF)
        payload = struct.pack("<II", table.host.player_id, seed)
        self.note(f"port {listener.port}: table {table.number} starts, seed {seed}")
        for conn in table.persons():
            self.send(conn, MSG_GAME_START, payload)

    def free_seat(self, conn):
        if conn.seat is None:
            return
        number, seat = conn.seat
        listener = conn.listener
        table = listener.tables[number]
        if table.seats.get(seat) is conn:
            del table.seats[seat]
        conn.seat = None
        table.busy = False
        self.broadcast(listener, MSG_SEAT_LEAVE, seat_record(conn.seat_name, number, seat, conn.computer))
        if table.host is conn:
            table.host = None
            persons = table.persons()
            if persons:
                table.host = min(persons, key=lambda c: c.seated_order)
                self.send(table.host, MSG_YOU_ARE_HOST)

    def relay(self, conn, kind, payload):
        if conn.seat is None or conn.computer:
            return
        listener = conn.listener
        table = listener.tables[conn.seat[0]]
        if kind == MSG_CHAT:
            if len(payload) < 2 or len(payload) % 2:
                return
            text = read_text(payload, len(payload) // 2)
            cut = text.find(": ")
            message = text[cut + 2:] if cut >= 0 else text
            # Nobody chats under another name.
            payload = utf16(conn.login[:NAME_UNITS] + ": " + message[:CHAT_UNITS]) + b"\0\0"
        elif kind in (MSG_START_HAND, MSG_GAME_OPTIONS):
            if table.host is not conn:
                return
        elif kind == MSG_MOVE:
            sender = listener.game.sending_seat(payload)
            if sender is None or sender != listener.game.game_seat(conn.seat[1]):
                return
        for other in table.persons():
            if other is not conn:
                self.send(other, kind, payload)

    # ---- Control

    def control_accept(self):
        while True:
            try:
                sock, _ = self.control_sock.accept()
            except (BlockingIOError, InterruptedError, OSError):
                return
            if len(self.controls) >= MAX_CONTROL_CONNECTIONS:
                sock.close()
                continue
            sock.settimeout(5.0)
            client = ControlClient(sock)
            self.controls.append(client)
            self.selector.register(sock, selectors.EVENT_READ, ("control", client))

    def control_close(self, client):
        if client.closed:
            return
        client.closed = True
        self.controls.remove(client)
        try:
            self.selector.unregister(client.sock)
        except (KeyError, ValueError):
            pass
        client.sock.close()

    def control_readable(self, client):
        try:
            data = client.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return
        except OSError:
            self.control_close(client)
            return
        if not data:
            self.control_close(client)
            return
        client.inbuf += data
        while b"\n" in client.inbuf:
            line, _, rest = bytes(client.inbuf).partition(b"\n")
            client.inbuf = bytearray(rest)
            if line.strip():
                client.requests.append(line)
        if len(client.inbuf) > MAX_CONTROL_LINE:
            self.control_close(client)
            return
        self.control_run(client)

    def control_run(self, client):
        """Answers requests in order; one that waits holds the ones behind it."""
        while client.requests and not client.closed and self.stop_reason is None:
            line = client.requests[0]
            try:
                request = json.loads(line)
                if not isinstance(request, dict):
                    raise ControlError("a request is a JSON object")
                if client.deadline is None:
                    client.deadline = time.monotonic() + min(float(request.get("timeout", 0)), 60.0)
                answer = self.control(request, time.monotonic() >= client.deadline)
                if answer is None:
                    return  # still waiting
            except ControlError as e:
                answer = {"ok": False, "error": str(e)}
            except (ValueError, TypeError, KeyError, struct.error, UnicodeError) as e:
                answer = {"ok": False, "error": f"bad request: {e!r}"}
            client.requests.popleft()
            client.deadline = None
            client.outbuf += (json.dumps(answer) + "\n").encode()
            self.control_flush(client)

    def control_flush(self, client):
        # Answers go out whole; a control client that reads nothing for
        # seconds is dropped.
        try:
            client.sock.sendall(client.outbuf)
        except OSError:
            self.control_close(client)
        client.outbuf.clear()

    def listener_of(self, request):
        index = request.get("game")
        if index is None:
            if len(self.listeners) != 1:
                raise ControlError("name the game")
            return next(iter(self.listeners.values()))
        if int(index) not in self.listeners:
            raise ControlError(f"no port for game {index}")
        return self.listeners[int(index)]

    def connection(self, request):
        wanted = int(request["conn"])
        for listener in self.listeners.values():
            for conn in listener.connections:
                if conn.id == wanted:
                    return conn
        raise ControlError(f"no connection {wanted}")

    def virtual(self, request, closed_too=False):
        conn = self.virtuals.get(int(request["conn"]))
        if conn is None:
            raise ControlError(f"no virtual person {request['conn']}")
        if conn.closed and not closed_too:
            raise ControlError(f"virtual person {conn.id} is closed")
        return conn

    def feed_frame(self, conn, kind, payload):
        self.feed(conn, HEADER.pack(MARKER, len(payload), kind) + payload)

    def control(self, request, expired):
        """One request; None while a waiting request is not yet answered."""
        cmd = request.get("cmd")
        if cmd == "state":
            return {"ok": True, "games": [self.state(l) for l in self.listeners.values()]}
        if cmd == "log":
            entries = list(self.log)
            if "conn" in request:
                entries = [e for e in entries if e["conn"] == int(request["conn"])]
            return {"ok": True, "entries": entries}
        if cmd == "seed":
            seed = int(request["seed"])
            if not 1 <= seed <= 0xFFFFFFFF:
                raise ControlError("a seed is 1 to 4294967295")
            listeners = [self.listener_of(request)] if "game" in request else list(self.listeners.values())
            for listener in listeners:
                numbers = [int(request["table"])] if "table" in request else range(1, TABLES + 1)
                for number in numbers:
                    if number not in listener.tables:
                        raise ControlError(f"no table {number}")
                    listener.tables[number].seed = seed
            return {"ok": True}
        if cmd == "raw":
            conn = self.connection(request)
            data = bytes.fromhex(request["hex"])
            if conn.virtual:
                raise ControlError("a virtual person reads frames, not bytes")
            self.record(conn, "out", raw=data)
            self.write(conn, data)
            return {"ok": True}
        if cmd == "drop":
            self.close(self.connection(request), "dropped")
            return {"ok": True}
        if cmd == "down":
            self.stop_reason = "the control port"
            return {"ok": True}
        if cmd == "wait":
            listener = self.listener_of(request)
            live = [c for c in listener.connections if not c.virtual]
            if len(live) < int(request.get("connections", 1)) and not expired:
                return None
            return {"ok": True, "connections": [c.id for c in live], "timed_out": expired}
        # Virtual persons.
        if cmd == "open":
            return {"ok": True, "conn": self.open_virtual(self.listener_of(request)).id}
        if cmd == "close":
            self.close(self.virtual(request), "closed by the control port")
            return {"ok": True}
        if cmd == "login":
            conn = self.virtual(request)
            record = login_record(request.get("name", ""), request.get("password", ""),
                                  request.get("new_name", ""), request.get("new_password", ""))
            self.feed_frame(conn, MSG_LOGIN, record)
            return {"ok": True}
        if cmd == "take" or cmd == "leave":
            conn = self.virtual(request)
            record = seat_record(request.get("name", conn.login or ""), int(request.get("table", 0)),
                                 int(request.get("seat", 0)), int(request.get("computer", 0)))
            self.feed_frame(conn, MSG_SEAT_TAKE if cmd == "take" else MSG_SEAT_LEAVE, record)
            return {"ok": True}
        if cmd == "send":
            conn = self.virtual(request)
            if "bytes" in request:
                self.feed(conn, bytes.fromhex(request["bytes"]))
            else:
                payload = bytes.fromhex(request.get("hex", ""))
                if "text" in request:
                    payload = utf16(request["text"]) + b"\0\0"
                self.feed_frame(conn, int(request["type"]), payload)
            return {"ok": True, "closed": conn.closed}
        if cmd == "read":
            conn = self.virtual(request, closed_too=True)
            if len(conn.inbox) < int(request.get("count", 0)) and not expired and not conn.closed:
                return None
            frames = [{"type": k, "hex": p.hex(), **describe(k, p)} for k, p in conn.inbox]
            conn.inbox.clear()
            return {"ok": True, "frames": frames, "timed_out": expired, "closed": conn.closed}
        raise ControlError(f"no command {cmd!r}")

    def state(self, listener):
        tables = []
        for number, table in listener.tables.items():
            if not table.seats:
                continue
            tables.append({
                "table": number, "busy": table.busy, "seed": table.seed,
                "host": table.host.id if table.host else None,
                "host_login": table.host.login if table.host else None,
                "seats": [{"seat": s, "name": c.seat_name, "computer": c.computer, "conn": c.id}
                          for s, c in sorted(table.seats.items())],
            })
        return {
            "game": listener.game.index, "name": listener.game.name, "port": listener.port,
            "connections": [{"conn": c.id, "virtual": c.virtual, "peer": c.peer, "login": c.login,
                             "player_id": c.player_id, "seat": list(c.seat) if c.seat else None,
                             "computer": c.computer} for c in listener.connections],
            "tables": tables,
        }

    # ---- Running and stopping

    def run(self):
        while self.stop_reason is None:
            timeout = 0.5
            waiting = [c.deadline for c in self.controls if c.requests and c.deadline is not None]
            if waiting:
                timeout = 0.02
            if self.deadline is not None:
                timeout = max(0.0, min(timeout, self.deadline - time.monotonic()))
            for key, events in self.selector.select(timeout):
                kind, owner = key.data
                if kind == "listen":
                    self.accept(owner)
                elif kind == "conn":
                    if not owner.closed:
                        if events & selectors.EVENT_READ:
                            self.readable(owner)
                        if not owner.closed and events & selectors.EVENT_WRITE:
                            self.flush(owner)
                elif kind == "control-listen":
                    self.control_accept()
                elif kind == "control":
                    self.control_readable(owner)
                elif kind == "wake":
                    try:
                        self.wake_r.recv(4096)
                    except OSError:
                        pass
            for client in list(self.controls):
                if client.requests:
                    self.control_run(client)
            if self.deadline is not None and time.monotonic() >= self.deadline:
                self.stop_reason = "--max-seconds"
        self.shut_down()

    def shut_down(self):
        self.note(f"going down ({self.stop_reason})")
        conns = [c for l in self.listeners.values() for c in l.connections]
        for conn in conns:
            self.send(conn, MSG_SERVER_DOWN)
        # Let the last frames go out, but not for long.
        end = time.monotonic() + 2.0
        pending = [c for c in conns if not c.virtual and c.outbuf and not c.closed]
        while pending and time.monotonic() < end:
            time.sleep(0.01)
            for conn in pending:
                self.flush(conn)
            pending = [c for c in pending if c.outbuf and not c.closed]
        for conn in conns:
            if conn.sock and not conn.closed:
                conn.sock.close()
        for client in list(self.controls):
            self.control_close(client)
        for listener in self.listeners.values():
            listener.sock.close()
        if self.control_sock:
            self.control_sock.close()

    def on_signal(self, number, _frame):
        self.stop_reason = signal.Signals(number).name
        try:
            self.wake_w.send(b"x")
        except OSError:
            pass


def parse_args(argv):
    p = argparse.ArgumentParser(description="Vantrel's game server.")
    p.add_argument("--games", help="game indexes, comma-separated (default: every game in the table)")
    p.add_argument("--bind", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    p.add_argument("--accounts", help="JSON file of accounts; without it, open registration in memory")
    p.add_argument("--seed", type=int, help="the seed of every game (1 to 4294967295; default random)")
    p.add_argument("--control", type=int, help="control port on 127.0.0.1 (0 picks a free one)")
    p.add_argument("--max-seconds", type=float, help="go down after this many seconds")
    p.add_argument("--trace", action="store_true", help="every frame in and out on standard error")
    args = p.parse_args(argv)
    if args.seed is not None and not 1 <= args.seed <= 0xFFFFFFFF:
        p.error("--seed must be 1 to 4294967295")
    if args.games:
        try:
            args.games = [int(x) for x in args.games.split(",") if x.strip()]
        except ValueError:
            p.error("--games takes game indexes, for example 18,19")
        unknown = [i for i in args.games if i not in GAMES]
        if unknown:
            p.error(f"no game with index {unknown[0]} in the game table")
    else:
        args.games = sorted(GAMES)
    return args


def main(argv=None):
    args = parse_args(argv)
    try:
        server = Server(args)
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        raise SystemExit(f"gameserver: cannot read the accounts file {args.accounts}: {e!r}")
    server.bind(args.games)
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, server.on_signal)
    ports = ", ".join(f"{l.game.name} {l.port}" for l in server.listeners.values())
    server.note(f"listening on {args.bind}: {ports}"
                + ("" if args.accounts else " (open registration)"))
    print(server.ready_line(), flush=True)
    server.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
