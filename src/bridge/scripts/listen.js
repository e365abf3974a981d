// SPDX-License-Identifier: MIT
// Records one page listener under its event name and id.
(function () {
  const objectName = '__internal_unstable_listeners_object_id__';
  if (window[objectName] === undefined) {
    Object.defineProperty(window, objectName, { value: Object.create(null) });
  }
  const listeners = window[objectName];
  const eventName = __TEMPLATE_event__;
  if (listeners[eventName] === undefined) {
    Object.defineProperty(listeners, eventName, { value: Object.create(null) });
  }
  Object.defineProperty(listeners[eventName], __TEMPLATE_listener_id__, {
    value: { target: __TEMPLATE_target__, handlerId: __TEMPLATE_handler_id__ },
    configurable: true,
  });
  // The delivery function keeps the records it has read: this one is new.
  const deliver = window['__internal_unstable_listeners_function_id__'];
  if (typeof deliver === 'function') {
    deliver(null, eventName, +__TEMPLATE_listener_id__);
  }
})();
