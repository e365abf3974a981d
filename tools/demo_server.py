#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves the demo application over HTTPS on loopback with a throw-away self-signed certificate
for localhost and, with --update-port, its update server over plain http on loopback: a release
manifest for a newer demo version whose stand-in package is signed with the demo-only key
(examples/demo-update/)."""
import argparse
import base64
import functools
import http.server
import json
import os
import ssl
import subprocess
import threading

DEMO_VERSION = "1.1.0"
DEMO_PACKAGE = "quillbox-demo-1.1.0.txt"
DEMO_NOTES = ("Version 1.1.0 of the demo application: pages open faster and documents can be split "
              "in two. A demo release, signed with the demo-only key; nothing is installed.")


def make_certificate(cert_dir: str) -> tuple[str, str]:
    cert = os.path.join(cert_dir, "cert.pem")
    key = os.path.join(cert_dir, "key.pem")
    if not os.path.exists(cert):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
             "-keyout", key, "-out", cert],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def update_handler(update_dir: str, port: int):
    with open(os.path.join(update_dir, DEMO_PACKAGE), "rb") as f:
        package = f.read()
    with open(os.path.join(update_dir, DEMO_PACKAGE + ".minisig"), "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    # The dynamic form: one reply for every platform's request.
    manifest = json.dumps({
        "version": DEMO_VERSION,
        "notes": DEMO_NOTES,
        "pub_date": "2027-01-01T00:00:00Z",
        "url": f"http://127.0.0.1:{port}/downloads/{DEMO_PACKAGE}",
        "signature": signature,
    }).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == "/downloads/latest.json":
                self.reply(200, "application/json", manifest)
            elif path == f"/downloads/{DEMO_PACKAGE}":
                self.reply(200, "application/octet-stream", package)
            else:
                self.reply(404, "text/plain", b"not found\n")

        def reply(self, status: int, content_type: str, body: bytes) -> None:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return Handler


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8443)
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--http", action="store_true", help="plain http instead of https")
    parser.add_argument("--update-port", type=int, help="also serve the demo update manifest over http on this port")
    parser.add_argument("--update-dir", default=os.path.join(os.path.dirname(__file__), "..", "examples", "demo-update"))
    args = parser.parse_args()

    if args.update_port:
        updates = http.server.ThreadingHTTPServer(("127.0.0.1", args.update_port),
                                                  update_handler(args.update_dir, args.update_port))
        threading.Thread(target=updates.serve_forever, daemon=True).start()

    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    if not args.http:
        cert, key = make_certificate(args.cert_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
