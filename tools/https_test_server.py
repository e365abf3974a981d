#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Loopback HTTP/HTTPS server for the HTTP client tests.

Binds 127.0.0.1 (port 0 picks a free one), prints "PORT <n>" on standard output once it accepts
connections (and writes the number to --port-file if given), and exits when its standard input
closes, so a test that dies leaves no server behind. Windows tests under Wine cannot hand their
pipes to a Linux process; with --lifetime the server instead ends when a file named like the port
file plus ".stop" appears, or after that many seconds at the latest.
With --tls-dir it serves HTTPS with a throw-away CA and a certificate for "localhost" that it makes
there with openssl (ca.pem is the root a test may choose to trust).

Routes:
  /fixed/N               N bytes (byte i is i % 251) with Content-Length
  /chunked/N?size=S      the same bytes in chunked encoding, S bytes per chunk (default 1000)
  /no-length/N           the same bytes without Content-Length, ended by closing the connection
  /status/N              status N with a short text body (none for 204 and 304)
  /redirect/N?code=C&absolute=1
                         redirect chain of N hops (status C, default 302) ending at /fixed/16
  /redirect-to?url=U&code=C
                         one redirect to U
  /loop                  redirects to itself forever
  /truncated/N           announces N bytes, sends half of them, closes
  /announce/N            announces N bytes, sends 16 of them, closes
  /endless?size=S&stop=B a chunked body of blanks that never ends (or ends after B bytes), S bytes
                         per chunk (default 65536)
  /slow-head/MS          waits MS milliseconds before answering 200 "slow"
  /slow-body/MS          sends the head and 5 of 10 bytes, waits MS milliseconds, sends the rest
  /echo                  200 with a JSON object of the request's path and headers
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def pattern(count: int) -> bytes:
    block = bytes(i % 251 for i in range(251 * 64))
    out = bytearray()
    while len(out) < count:
        out += block
    return bytes(out[:count])


def run_openssl(args: list[str], cwd: str) -> None:
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder: str) -> tuple[str, str]:
    os.makedirs(folder, exist_ok=True)
    leaf, key = os.path.join(folder, "leaf.pem"), os.path.join(folder, "leaf.key")
    if os.path.exists(leaf) and os.path.exists(key):
        return leaf, key
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_openssl(["req", "-x509", "-new", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                 "-subj", "/CN=Quillbox throw-away test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"], folder)
    run_openssl(["req", "-new", *ec, "-keyout", "leaf.key", "-out", "leaf.csr",
                 "-subj", "/CN=localhost"], folder)
    with open(os.path.join(folder, "leaf.ext"), "w", encoding="ascii") as ext:
        ext.write("subjectAltName=DNS:localhost\n"
                  "basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    run_openssl(["x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", "2",
                 "-extfile", "leaf.ext", "-out", "leaf.pem"], folder)
    return leaf, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuillboxTestServer/1"

    def setup(self) -> None:
        # The TLS handshake runs here, on the connection's own thread, so a client that refuses
        # the certificate cannot hold up the accepting thread.
        if isinstance(self.request, ssl.SSLSocket):
            self.request.do_handshake()
        super().setup()

    def log_message(self, format: str, *args) -> None:  # noqa: A002 - the base class's name
        pass

    def send_body(self, status: int, body: bytes, content_type: str = "application/octet-stream",
                  extra: dict[str, str] | None = None) -> None:
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def redirect(self, location: str, code: int) -> None:
        self.send_body(code, b"moving", "text/plain", {"Location": location})

    def do_GET(self) -> None:  # noqa: N802 - the base class's name
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = [p for p in url.path.split("/") if p]
        route = parts[0] if parts else ""
        arg = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0

        if route == "fixed":
            body = pattern(arg)
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for offset in range(0, len(body), 65536):
                self.wfile.write(body[offset:offset + 65536])
        elif route == "chunked":
            size = max(1, int(query.get("size", "1000")))
            body = pattern(arg)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for offset in range(0, len(body), size):
                piece = body[offset:offset + size]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif route == "no-length":
            self.close_connection = True
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(arg))
        elif route == "status":
            self.send_body(arg, b"status %d" % arg, "text/plain")
        elif route == "redirect":
            code = int(query.get("code", "302"))
            if arg <= 0:
                self.redirect("/fixed/16", code)
                return
            target = "/redirect/%d?%s" % (arg - 1, url.query)
            if query.get("absolute") == "1":
                scheme = "https" if isinstance(self.request, ssl.SSLSocket) else "http"
                target = "%s://%s%s" % (scheme, self.headers.get("Host"), target)
            self.redirect(target, code)
        elif route == "redirect-to":
            self.redirect(query["url"], int(query.get("code", "302")))
        elif route == "loop":
            self.redirect("/loop", 302)
        elif route == "truncated":
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Length", str(arg))
            self.end_headers()
            self.wfile.write(pattern(arg // 2))
            self.wfile.flush()
        elif route == "announce":
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Length", str(arg))
            self.end_headers()
            self.wfile.write(pattern(min(arg, 16)))
            self.wfile.flush()
        elif route == "endless":
            # Ends only when the client goes away (the write then fails).
            self.close_connection = True
            size = max(1, int(query.get("size", "65536")))
            piece = b"%x\r\n%s\r\n" % (size, b" " * size)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            stop = int(query.get("stop", "0"))
            sent = 0
            while not stop or sent < stop:
                self.wfile.write(piece)
                sent += size
            self.wfile.write(b"0\r\n\r\n")
        elif route == "slow-head":
            time.sleep(arg / 1000)
            self.send_body(200, b"slow", "text/plain")
        elif route == "slow-body":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"01234")
            self.wfile.flush()
            time.sleep(arg / 1000)
            self.wfile.write(b"56789")
        elif route == "echo":
            body = json.dumps({"path": self.path,
                               "headers": [[k, v] for k, v in self.headers.items()]}).encode()
            self.send_body(200, body, "application/json")
        else:
            self.send_body(404, b"no such route", "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address) -> None:
        # Refused handshakes and dropped connections are what several tests provoke.
        pass


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls-dir", help="serve HTTPS with certificates made in this folder")
    parser.add_argument("--port-file", help="also write the port number to this file")
    parser.add_argument("--lifetime", type=float, help="exit after this many seconds at the latest")
    args = parser.parse_args()
    if args.lifetime:
        # Started by a Windows test under Wine, which hands its own output to this Linux process:
        # let go of it at once, so the test's output and its end are not tied to this server.
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)

    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls_dir:
        leaf, key = make_certificates(args.tls_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(leaf, key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)

    def stop_when_stdin_closes() -> None:
        sys.stdin.buffer.read()
        os._exit(0)

    if args.lifetime:
        threading.Timer(args.lifetime, lambda: os._exit(0)).start()

        def stop_on_request(stop_file: str) -> None:
            while not os.path.exists(stop_file):
                time.sleep(0.1)
            # Removing the port file tells the test that the server is gone.
            for name in (stop_file, args.port_file):
                try:
                    os.remove(name)
                except OSError:
                    pass
            os._exit(0)

        if args.port_file:
            threading.Thread(target=stop_on_request, args=(args.port_file + ".stop",), daemon=True).start()
    else:
        threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".part", "w", encoding="ascii") as out:
            out.write("%d\n" % port)
        os.replace(args.port_file + ".part", args.port_file)
    try:
        print("PORT %d" % port, flush=True)
    except (OSError, ValueError):
        pass  # no usable standard output: the port file serves
    server.serve_forever()


if __name__ == "__main__":
    main()
