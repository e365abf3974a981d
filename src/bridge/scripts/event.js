// SPDX-License-Identifier: MIT
// Delivers a host event to the page listeners whose ids the host selected.
(function () {
  const listenersObjectName = '__internal_unstable_listeners_object_id__';
  const listenersFunctionName = '__internal_unstable_listeners_function_id__';
  Object.defineProperty(window, listenersFunctionName, {
    value: function (eventData, ids) {
      const all = window[listenersObjectName];
      const listeners = all ? all[eventData.event] : undefined;
      if (!listeners) {
        return;
      }
      for (const id of ids) {
        const listener = listeners[id];
        if (listener) {
          eventData.id = id;
          window.__BRIDGE_INTERNALS__.runCallback(listener.handlerId, eventData);
        }
      }
    },
    writable: false,
  });
})();
