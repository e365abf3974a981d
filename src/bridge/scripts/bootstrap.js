// SPDX-License-Identifier: MIT
// Marks the page as hosted by the desktop shell and creates the bridge global.
(function () {
  Object.defineProperty(window, 'isDesktopShell', { value: true, writable: false });
  if (!('__BRIDGE_INTERNALS__' in window)) {
    Object.defineProperty(window, '__BRIDGE_INTERNALS__', { value: { plugins: {} }, writable: false });
  }
  // A document that an engine restores from its back/forward cache comes back with its old script
  // state, while the host let go of everything it had registered (listeners, the close guard, the
  // relay's key) when it was left. Loading it afresh registers them again; engines without such a
  // cache, or with it switched off, never get here.
  const addListener = window.addEventListener;
  const reload = location.reload;
  if (typeof addListener === 'function' && typeof reload === 'function') {
    const target = window;
    const place = location;
    Reflect.apply(addListener, target, ['pageshow', function (event) {
      if (event && event.persisted === true) Reflect.apply(reload, place, []);
    }]);
  }
})();
