// SPDX-License-Identifier: MIT
// Lets the page drop the callback of one of its event listeners.
(function () {
  function unregisterListener(event, eventId) {
    const listeners = window['__internal_unstable_listeners_object_id__'];
    if (listeners && listeners[event]) {
      // An id the page never registered throws the runtime's TypeError here, on purpose.
      const handlerId = listeners[event][eventId].handlerId;
      window.__BRIDGE_INTERNALS__.unregisterCallback(handlerId);
    }
  }
  Object.defineProperty(window, '__BRIDGE_EVENT_INTERNALS__', {
    value: Object.freeze({ unregisterListener: unregisterListener }),
    writable: false,
  });
})();
