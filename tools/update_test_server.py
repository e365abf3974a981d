#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Loopback HTTP server for the update client's tests: serves a folder the test fills.

Binds 127.0.0.1 on a free port, prints "PORT <n>" once it accepts connections, and exits when its
standard input closes, so a test that dies leaves no server behind.

A request for /a/b (query ignored) answers with the file ROOT/a/b. A file ROOT/a/b.meta.json, when
present, changes the answer:
  {"status": 204}                    the status (default 200; no body for 204 and 304)
  {"headers": {"X-Name": "v"}}       extra response headers
  {"no_length": true}                no Content-Length; the connection closes after the body
  {"chunks": [4000, 4000, 1234]}     the body written in these pieces, flushed one by one
  {"body": "text"}                   the body when there is no ROOT/a/b file
  {"delay_ms": 2000}                 wait this long before answering
Neither file: 404. Every request is appended to ROOT/requests.jsonl as
{"path": path with query, "headers": [[name, value], ...]}.
"""
import http.server
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

ROOT = ""
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuillboxUpdateTestServer/1"

    def setup(self) -> None:
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, format: str, *args) -> None:  # noqa: A002 - the base class's name
        pass

    def do_GET(self) -> None:  # noqa: N802 - the base class's name
        with LOG_LOCK, open(os.path.join(ROOT, "requests.jsonl"), "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "headers": [[k, v] for k, v in self.headers.items()]}) + "\n")

        relative = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
        path = os.path.normpath(os.path.join(ROOT, relative))
        if not path.startswith(ROOT + os.sep):
            self.answer(404, b"outside the root", {})
            return
        meta = {}
        if os.path.isfile(path + ".meta.json"):
            with open(path + ".meta.json", encoding="utf-8") as f:
                meta = json.load(f)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                body = f.read()
        elif "body" in meta:
            body = meta["body"].encode()
        elif meta:
            body = b""
        else:
            self.answer(404, b"not found", {})
            return
        self.answer(int(meta.get("status", 200)), body, meta)

    def answer(self, status: int, body: bytes, meta: dict) -> None:
        time.sleep(meta.get("delay_ms", 0) / 1000)
        has_body = status not in (204, 304)
        self.send_response(status)
        for name, value in meta.get("headers", {}).items():
            self.send_header(name, value)
        if meta.get("no_length"):
            self.close_connection = True
            self.send_header("Connection", "close")
        elif has_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not has_body:
            return
        chunks = meta.get("chunks")
        if not chunks:
            self.wfile.write(body)
            return
        offset = 0
        for size in chunks:
            self.wfile.write(body[offset:offset + size])
            self.wfile.flush()
            offset += size
            time.sleep(0.05)
        self.wfile.write(body[offset:])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address) -> None:
        pass


def main() -> None:
    global ROOT
    if len(sys.argv) != 2:
        sys.exit("usage: update_test_server.py ROOT")
    ROOT = os.path.realpath(sys.argv[1])
    server = Server(("127.0.0.1", 0), Handler)

    def stop_when_stdin_closes() -> None:
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
