#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves the e2e pages on a loopback port and records what the pages POST, one file per path.
GET /flags/<name> answers 200 once the test has created <name> in the output folder, else 404.
GET /redirect?to=<url> answers 302 to <url>; GET /slow/<page> serves <page> after three seconds;
GET /hang/<page> serves <page> once the test has created "answer" (until then it answers nothing);
GET /unavailable/<page> answers 503 until the test has created "available", then serves <page>;
GET /nocontent answers 204 and GET /attachment a file to download. An optional fourth argument
is the port to listen on. GET /updates/<any> records its request headers as one JSON line in
update-requests.jsonl and answers 204 (no update), or, when the request carries "X-Want: offer" or
its path begins /updates/offer/, a manifest of version 9.9.9 whose package /package/slow trickles
12.8 MB out in 64 KiB pieces every 50 ms. Every GET's path is appended to requests.log, one line
each."""
import http.server
import json
import os
import sys
import threading
import time
import functools
import urllib.parse

_record_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        with _record_lock, open(os.path.join(self.server.out_dir, "requests.log"), "a") as f:
            f.write(self.path + "\n")
        if self.path.startswith("/redirect?"):
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", ["/"])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path.startswith("/slow/"):
            time.sleep(3)
            self.path = self.path[len("/slow"):]
            super().do_GET()
            return
        if self.path.startswith("/hang/"):
            while not os.path.exists(os.path.join(self.server.out_dir, "answer")):
                time.sleep(0.1)
            self.path = self.path[len("/hang"):]
            super().do_GET()
            return
        if self.path.startswith("/unavailable/"):
            if not os.path.exists(os.path.join(self.server.out_dir, "available")):
                body = b"<!doctype html><title>down</title><h1>Service Unavailable</h1>"
                self.send_response(503)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)
                return
            self.path = self.path[len("/unavailable"):]
            super().do_GET()
            return
        if self.path == "/nocontent":
            self.send_response(204)
            self.end_headers()
            return
        if self.path == "/attachment":
            body = b"downloaded\n"
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", "attachment; filename=\"probe.bin\"")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path.startswith("/updates/"):
            with _record_lock, open(os.path.join(self.server.out_dir, "update-requests.jsonl"), "a") as f:
                f.write(json.dumps({k.lower(): v for k, v in self.headers.items()}) + "\n")
            if self.headers.get("X-Want") == "offer" or self.path.startswith("/updates/offer/"):
                origin = "http://" + self.headers.get("Host", "127.0.0.1")
                body = json.dumps({"version": "9.9.9", "platforms": {
                    key: {"url": origin + "/package/slow", "signature": "unsigned"}
                    for key in ("linux-x86_64", "windows-x86_64", "windows-x86_64-nsis")}}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            self.send_response(204)
            self.end_headers()
            return
        if self.path == "/package/slow":
            piece = bytes(64 * 1024)
            self.send_response(200)
            self.send_header("Content-Length", str(len(piece) * 200))
            self.end_headers()
            try:
                for _ in range(200):
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            return
        if self.path.startswith("/flags/"):
            name = os.path.basename(self.path[len("/flags/"):])
            found = bool(name) and os.path.exists(os.path.join(self.server.out_dir, name))
            self.send_response(200 if found else 404)
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            return
        super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        name = self.path.strip("/").replace("/", "_") or "root"
        with open(os.path.join(self.server.out_dir, name + ".json.tmp"), "wb") as f:
            f.write(body)
        os.replace(os.path.join(self.server.out_dir, name + ".json.tmp"), os.path.join(self.server.out_dir, name + ".json"))
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    root, out_dir, port_file = sys.argv[1], sys.argv[2], sys.argv[3]
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    http.server.ThreadingHTTPServer.daemon_threads = True
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
    server.out_dir = out_dir
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
