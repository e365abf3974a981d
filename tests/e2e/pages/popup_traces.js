// What of the host a document can find: the properties of its window that a fresh window of
// the same origin lacks, the bridge's names, which network functions are not the engine's
// own, and the loads it did not make itself (anything but http). Loaded by the pages of
// either origin.
const traces = () => {
  const frame = document.createElement('iframe');
  document.documentElement.appendChild(frame);
  const fresh = new Set(Object.getOwnPropertyNames(frame.contentWindow));
  frame.remove();
  const native = (f) => typeof f === 'function' && /\[native code\]\s*\}\s*$/.test(Function.prototype.toString.call(f));
  const functions = { fetch: window.fetch, open: XMLHttpRequest.prototype.open, send: XMLHttpRequest.prototype.send };
  return {
    extra: Object.getOwnPropertyNames(window).filter((name) => !fresh.has(name)).sort(),
    names: ['__BRIDGE_INTERNALS__', 'isDesktopShell', 'ipc'].filter((name) => name in window),
    replaced: Object.keys(functions).filter((name) => !native(functions[name])),
    loads: performance.getEntriesByType('resource').map((entry) => entry.name).filter((name) => !/^https?:/.test(name)),
  };
};
