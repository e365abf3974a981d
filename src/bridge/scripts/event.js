// SPDX-License-Identifier: MIT
// Delivers a host event to the page listeners whose ids the host selected.
(function () {
  const listenersObjectName = '__internal_unstable_listeners_object_id__';
  const listenersFunctionName = '__internal_unstable_listeners_function_id__';
  // Neither can be replaced by the page: both are read-only properties that cannot be redefined.
  const internals = window.__BRIDGE_INTERNALS__;
  const runCallback = internals.runCallback;
  const callbacks = internals.callbacks;
  Object.defineProperty(window, listenersFunctionName, {
    value: function (eventData, ids) {
      const all = window[listenersObjectName];
      const listeners = all ? all[eventData.event] : undefined;
      if (!listeners) {
        return;
      }
      const deliver = function (id) {
        const listener = listeners[id];
        if (!listener) return;
        eventData.id = id;
        const handlerId = listener.handlerId;
        const callback = callbacks.get(handlerId);
        // As runCallback does, which also tells of a callback that is gone.
        if (callback) {
          callback(eventData);
        } else {
          runCallback(handlerId, eventData);
        }
      };
      // An entry is an id, or [first, last] for every id from first to last.
      for (let i = 0; i < ids.length; i++) {
        const entry = ids[i];
        if (typeof entry === 'number') {
          deliver(entry);
        } else {
          for (let id = entry[0]; id <= entry[1]; id++) deliver(id);
        }
      }
    },
    writable: false,
  });
})();
