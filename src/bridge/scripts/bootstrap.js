// SPDX-License-Identifier: MIT
// Marks the page as hosted by the desktop shell and creates the bridge global.
(function () {
  Object.defineProperty(window, 'isDesktopShell', { value: true, writable: false });
  if (!('__BRIDGE_INTERNALS__' in window)) {
    Object.defineProperty(window, '__BRIDGE_INTERNALS__', { value: { plugins: {} }, writable: false });
  }
})();
