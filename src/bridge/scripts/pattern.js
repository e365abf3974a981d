// SPDX-License-Identifier: MIT
// The bridge pattern in use, frozen all the way down.
(function () {
  function deepFreeze(object) {
    for (const name of Reflect.ownKeys(object)) {
      const value = object[name];
      if ((value && typeof value === 'object') || typeof value === 'function') {
        deepFreeze(value);
      }
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window.__BRIDGE_INTERNALS__, '__BRIDGE_PATTERN__', {
    value: deepFreeze({ pattern: 'brownfield' }),
    writable: false,
  });
})();
