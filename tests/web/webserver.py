#!/usr/bin/env python3
"""The tests' web server: serves one folder on 127.0.0.1 and answers a few
test paths that misbehave on purpose.

    webserver.py [--root DIR] [--port N] [--log FILE] [--max-seconds S]

It prints "READY port=<n> log=<path>" once it listens (port 0, the default,
takes a free one), writes one line per request ("GET /raw/path", flushed at
once) to the log and to its standard output, and ends by itself after --max-seconds (default 300) or on SIGTERM
or SIGINT. Nothing but the loopback address is ever bound.

Test paths (N, M: byte counts; bodies are the bytes of body(seed, N) below,
seed 1 unless ?seed= is given). The parameters may also follow the path as
name/value segments: /test/data/bytes/4096/seed/5.
    /test/404                       404 with a small HTML page
    /test/data?bytes=N              200, Content-Length, the body in one write
    /test/slow?bytes=N&parts=K&pause=MS
                                    the body in K writes, MS ms apart
    /test/chunked?bytes=N           Transfer-Encoding: chunked, 1000-byte chunks
    /test/empty                     200 with Content-Length: 0
    /test/cut?bytes=N&send=M        claims N bytes, sends M < N, closes
    /test/length?bytes=N&claim=TEXT sends N bytes with Content-Length: TEXT, closes
    /test/close?bytes=N             no length at all: the body ends at the close
    /test/status?code=C&bytes=N     any status with a body
    /test/headers?bytes=N&count=K&seed=S
                                    K odd but harmless extra headers first
    /test/stall?seconds=S&key=K     reads the request and never answers: the
                                    connection closes after S seconds (at most
                                    and by default 30), when the server stops
                                    or, with a key, once /test/release?key=K
                                    has been asked for (before or after)
    /test/release?key=K             200: ends the stalls of that key
    /echo/<path>                    200, the body is <path> percent-decoded
Every other path is a file under the root (404 when there is none). A file
with a sibling "<name>.slow" holding "PARTS PAUSE_MS" is sent in that many
writes, that far apart (so that a test can act in the middle of a download);
one with a sibling "<name>.stall" is never answered, like /test/stall.
"""
import argparse
import http.server
import os
import random
import signal
import tempfile
import socketserver
import threading
import time
import urllib.parse

STALL_LIMIT = 30.0


def body(seed, count):
    """Bytes of a 32-bit linear congruential generator: the C++ tests make
    the same ones to compare (x = x * 1103515245 + 12345, byte = x >> 16)."""
    out = bytearray(count)
    x = seed & 0xFFFFFFFF
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'VantrelTestWeb/1.0'

    def log_message(self, *args):
        pass

    def log_request_line(self):
        line = f'{self.command} {self.path}'
        with self.server.log_lock:
            self.server.log.write(line + '\n')
            self.server.log.flush()
            print(line, flush=True)

    def send_plain(self, code, data, extra=()):
        self.send_response(code)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(len(data)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def closing_response(self, code, length_text):
        """Headers of a response whose end is the connection's close."""
        self.close_connection = True
        self.send_response(code)
        self.send_header('Content-Type', 'application/octet-stream')
        if length_text is not None:
            self.send_header('Content-Length', length_text)
        self.send_header('Connection', 'close')
        self.end_headers()

    def do_GET(self):
        self.log_request_line()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        # /test/<kind>/<name>/<value>/...: the parameters may also come as
        # path segments, so that a client that encodes "?" can give them.
        segments = urllib.parse.unquote(path).split('/')
        if len(segments) >= 3 and segments[1] == 'test':
            path = '/test/' + segments[2]
            pairs = segments[3:]
            for i in range(0, len(pairs) - 1, 2):
                query.setdefault(pairs[i], [pairs[i + 1]])

        def number(name, default, kind=int):
            try:
                return kind(query.get(name, [default])[0])
            except ValueError:
                return default

        seed = number('seed', 1)
        count = max(0, min(number('bytes', 0), 64 * 1024 * 1024))
        data = body(seed, count)
        try:
            if path == '/test/404':
                page = b'<html><body><h1>404 Not Found</h1></body></html>'
                self.send_response(404)
                self.send_header('Content-Type', 'text/html')
                self.send_header('Content-Length', str(len(page)))
                self.end_headers()
                self.wfile.write(page)
            elif path == '/test/data':
                self.send_plain(200, data)
            elif path == '/test/slow':
                parts = max(1, number('parts', 3))
                pause = max(0, number('pause', 200)) / 1000.0
                self.send_response(200)
                self.send_header('Content-Length', str(count))
                self.end_headers()
                step = (count + parts - 1) // parts if count else 0
                for i in range(parts):
                    if i:
                        self.wfile.flush()
                        if self.server.stopping.wait(pause):
                            return
                    self.wfile.write(data[i * step:(i + 1) * step])
            elif path == '/test/chunked':
                self.send_response(200)
                self.send_header('Transfer-Encoding', 'chunked')
                self.end_headers()
                for start in range(0, count, 1000):
                    piece = data[start:start + 1000]
                    self.wfile.write(b'%x\r\n' % len(piece) + piece + b'\r\n')
                self.wfile.write(b'0\r\n\r\n')
            elif path == '/test/empty':
                self.send_plain(200, b'')
            elif path == '/test/cut':
                send = max(0, min(number('send', count // 2), count))
                self.closing_response(200, str(count))
                self.wfile.write(data[:send])
            elif path == '/test/length':
                self.closing_response(200, query.get('claim', [''])[0])
                self.wfile.write(data)
            elif path == '/test/close':
                self.closing_response(200, None)
                self.wfile.write(data)
            elif path == '/test/status':
                self.send_plain(number('code', 500), data)
            elif path == '/test/headers':
                rng = random.Random(seed)
                extra = []
                for i in range(max(0, min(number('count', 10), 200))):
                    name = 'X-Test-%d-%s' % (i, ''.join(rng.choice('abcdefghij-') for _ in range(rng.randint(1, 20))))
                    value = ''.join(chr(rng.randint(0x20, 0x7E)) for _ in range(rng.randint(0, 300)))
                    extra.append((name, value.strip()))
                self.send_plain(200, data, extra)
            elif path == '/test/stall':
                self.close_connection = True
                key = query.get('key', [''])[0]
                event = self.server.release_event(key) if key else self.server.stopping
                event.wait(max(0, min(number('seconds', STALL_LIMIT, float), STALL_LIMIT)))
            elif path == '/test/release':
                self.server.release_event(query.get('key', [''])[0]).set()
                self.send_plain(200, b'released')
            elif path.startswith('/echo/'):
                self.send_plain(200, urllib.parse.unquote_to_bytes(path[len('/echo/'):]))
            else:
                self.serve_file(url.path)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def serve_file(self, raw_path):
        relative = urllib.parse.unquote(raw_path).lstrip('/')
        full = os.path.realpath(os.path.join(self.server.root, relative))
        if (full != self.server.root and not full.startswith(self.server.root + os.sep)) or not os.path.isfile(full):
            page = b'<html><body><h1>404 Not Found</h1></body></html>'
            self.send_response(404)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Content-Length', str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        if os.path.isfile(full + '.stall'):
            self.close_connection = True
            self.server.stopping.wait(STALL_LIMIT)
            return
        with open(full, 'rb') as f:
            data = f.read()
        try:
            with open(full + '.slow', encoding='ascii') as f:
                parts, pause = (int(word) for word in f.read().split()[:2])
        except (OSError, ValueError):
            self.send_plain(200, data)
            return
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        step = (len(data) + max(1, parts) - 1) // max(1, parts)
        for i in range(0, len(data), max(1, step)):
            if i:
                self.wfile.flush()
                if self.server.stopping.wait(max(0, pause) / 1000.0):
                    return
            self.wfile.write(data[i:i + step])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def release_event(self, key):
        """The event that ends the stalls of `key`; set already once the
        server stops."""
        with self.log_lock:
            event = self.releases.setdefault(key, threading.Event())
            if self.stopping.is_set():
                event.set()
            return event

    def release_all(self):
        with self.log_lock:
            for event in self.releases.values():
                event.set()


def main():
    parser = argparse.ArgumentParser(description='Vantrel test web server (127.0.0.1 only)')
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'files'),
                        help='folder served (default: files/ beside this script)')
    parser.add_argument('--port', type=int, default=0, help='port, 0 for a free one')
    parser.add_argument('--log', help='request log, emptied at the start (default: a temporary file '
                        'removed at the end)')
    parser.add_argument('--max-seconds', type=float, default=300.0, help='ends by itself after this')
    args = parser.parse_args()

    server = Server(('127.0.0.1', args.port), Handler)
    server.root = os.path.realpath(args.root)
    # Without --log, a file of its own that goes with the server.
    if args.log:
        log_path, own_log = os.path.abspath(args.log), False
    else:
        handle, log_path = tempfile.mkstemp(prefix='vantrel-web-', suffix='.log')
        os.close(handle)
        own_log = True
    server.log = open(log_path, 'w', encoding='utf-8')
    server.log_lock = threading.Lock()
    server.stopping = threading.Event()
    server.releases = {}

    def stop(*_):
        server.stopping.set()
        server.release_all()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    timer = threading.Timer(args.max_seconds, stop)
    timer.daemon = True
    timer.start()

    print(f'READY port={server.server_address[1]} log={log_path}', flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.stopping.set()
        server.release_all()
        timer.cancel()
        server.server_close()
        server.log.close()
        if own_log:
            os.unlink(log_path)


if __name__ == '__main__':
    main()
