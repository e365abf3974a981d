// Runs in the host's isolated world of the main frame: the only place that can reach the
// host's message handler. Popups of the page share these scripts and the handler, so the host
// hands its relay key to the documents of its own web view only; messages wait here until the
// key has arrived and carry it, and the host drops every message without it.
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  const held = [];
  let key = typeof globalThis.__QUILLBOX_RELAY_KEY__ === 'string' ? globalThis.__QUILLBOX_RELAY_KEY__ : null;
  const send = (text) => handler.postMessage(key + ':' + text);
  Object.defineProperty(globalThis, '__QUILLBOX_RELAY_START__', {
    value: (given) => {
      if (key !== null) return;
      key = String(given);
      for (const text of held.splice(0)) send(text);
    }
  });
  document.addEventListener('__QUILLBOX_POST__', (e) => {
    if (typeof e.detail !== 'string') return;
    if (key === null) held.push(e.detail); else send(e.detail);
  }, true);
})();
