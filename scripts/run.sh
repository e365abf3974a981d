#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillbox and runs it against the demo remote application served on loopback.
# With no display it runs under Xvfb, saves a screenshot to shot.png and closes the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

port=${QUILLBOX_DEMO_PORT:-8443}
# The demo's update server: plain http on loopback, which only the demo build accepts.
update_port=${QUILLBOX_DEMO_UPDATE_PORT:-$((port + 1))}
workdir=$(mktemp -d /tmp/quillbox-run.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$workdir"
}
trap cleanup EXIT

# The demo server's certificate is kept with the build: the program is built to trust exactly
# this certificate for its own address (a development-only build setting).
certdir=build/demo-cert
mkdir -p "$certdir"
if [ ! -f "$certdir/cert.pem" ] || ! openssl x509 -checkend 86400 -noout -in "$certdir/cert.pem" >/dev/null 2>&1; then
  rm -f "$certdir/cert.pem" "$certdir/key.pem"
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj /CN=localhost \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$certdir/key.pem" -out "$certdir/cert.pem" >/dev/null 2>&1
fi

# The demo application is one static folder: its page beside the built page client.
scripts/build-client.sh build/client-demo
site=build/demo-site
rm -rf "$site"
mkdir -p "$site"
cp -R examples/demo-app/. "$site/"
cp -R build/client-demo/dist "$site/client"

python3 tools/demo_server.py --port "$port" --root "$site" --cert-dir "$certdir" --update-port "$update_port" &
pids+=($!)

# Its own preset and build folder: the development certificate, the plain-http update endpoint
# and the demo-only update key (examples/demo-update/) never reach a release build.
cmake --preset demo -DQUILLBOX_WEB_HOST=localhost \
  -DQUILLBOX_FRONTEND_URL="https://localhost:$port/" \
  -DQUILLBOX_UPDATE_ENDPOINTS="http://127.0.0.1:$update_port/downloads/latest.json" \
  -DQUILLBOX_DEV_TRUSTED_CERT="$PWD/$certdir/cert.pem" >/dev/null
cmake --build --preset demo --target quillbox -j"$(nproc)"

if [ -n "${DISPLAY:-}" ]; then
  exec build/demo/src/app/quillbox
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

build/demo/src/app/quillbox &
app=$!
pids+=($app)
window=$(xdotool search --sync --onlyvisible --name '^Quillbox$' | head -n 1)
sleep "${QUILLBOX_SHOT_DELAY:-5}"
import -window root shot.png
echo "screenshot saved to shot.png"
# Close it as the user would, with the close box's request, and report how it ended.
python3 tools/close_window.py "$window"
status=0
wait "$app" || status=$?
echo "Quillbox exited with code $status"
exit "$status"
