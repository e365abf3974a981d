#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Loopback RFC 3161 time-stamp server for the release tests, answering with openssl's TSA.

Usage: timestamp_test_server.py FOLDER
FOLDER holds tsa.crt, tsa.key and ca.crt (the test made them). Binds 127.0.0.1 on a free port,
prints "PORT <n>" once it accepts connections, and exits when its standard input closes. Each
POSTed time-stamp query (application/timestamp-query) is answered by `openssl ts -reply`; each is
counted in FOLDER/requests.log.
"""
import http.server
import os
import socketserver
import subprocess
import sys
import tempfile
import threading

FOLDER = ""
LOCK = threading.Lock()
CONFIG = """
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {folder}/serial
crypto_device = builtin
signer_cert = {folder}/tsa.crt
certs = {folder}/ca.crt
signer_key = {folder}/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        if length <= 0 or length > 65536:
            self.send_error(400)
            return
        query = self.rfile.read(length)
        with LOCK, tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "query.tsq"), "wb") as f:
                f.write(query)
            answered = subprocess.run(
                ["openssl", "ts", "-reply", "-config", os.path.join(FOLDER, "tsa.cnf"),
                 "-queryfile", os.path.join(work, "query.tsq"), "-out", os.path.join(work, "reply.tsr")],
                capture_output=True)
            if answered.returncode != 0:
                sys.stderr.buffer.write(answered.stderr)
                self.send_error(500)
                return
            with open(os.path.join(work, "reply.tsr"), "rb") as f:
                reply = f.read()
            with open(os.path.join(FOLDER, "requests.log"), "a", encoding="utf-8") as log:
                log.write(f"{self.path} {length}\n")
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    global FOLDER
    FOLDER = os.path.abspath(sys.argv[1])
    with open(os.path.join(FOLDER, "tsa.cnf"), "w", encoding="utf-8") as f:
        f.write(CONFIG.format(folder=FOLDER))
    with open(os.path.join(FOLDER, "serial"), "w", encoding="utf-8") as f:
        f.write("01\n")
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_address[1]}", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
