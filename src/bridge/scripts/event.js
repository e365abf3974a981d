// SPDX-License-Identifier: MIT
// Delivers a host event to the page listeners whose ids the host selected.
(function () {
  const listenersObjectName = '__internal_unstable_listeners_object_id__';
  const listenersFunctionName = '__internal_unstable_listeners_function_id__';
  // Neither can be replaced by the page: both are read-only properties that cannot be redefined.
  const internals = window.__BRIDGE_INTERNALS__;
  const runCallback = internals.runCallback;
  const callbacks = internals.callbacks;
  // The records found so far, by event name and then id. The engine keeps the records, numbered
  // properties with attributes of their own, in a dictionary that takes about ten times as long
  // to read as a Map; an event for a thousand listeners would spend half its time there. A record
  // is only ever replaced by the listen script, which tells this function so.
  const found = new Map();
  Object.defineProperty(window, listenersFunctionName, {
    value: function (eventData, ids, recordedId) {
      if (eventData === null) {
        // The listen script has (re)defined the record of listener `recordedId` of event `ids`.
        const known = found.get(ids);
        if (known !== undefined) known.delete(recordedId);
        return;
      }
      const all = window[listenersObjectName];
      const listeners = all ? all[eventData.event] : undefined;
      if (!listeners) {
        return;
      }
      let known = found.get(eventData.event);
      if (known === undefined) {
        known = new Map();
        found.set(eventData.event, known);
      }
      const deliver = function (id) {
        let listener = known.get(id);
        if (listener === undefined) {
          listener = listeners[id];
          if (!listener) return;
          known.set(id, listener);
        }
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
