// SPDX-License-Identifier: MIT
// The entry every command message goes through on its way to the host.
Object.defineProperty(window.__BRIDGE_INTERNALS__, 'ipc', {
  value: function (message) {
    window.__BRIDGE_INTERNALS__.postMessage(message);
  },
  writable: false,
});
