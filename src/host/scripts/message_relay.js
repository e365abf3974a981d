// Runs in the host's isolated world of the main frame: the only place that can reach the
// host's message handler, and where the page cannot change what `location` says. Each message
// carries the key the host gave this document and the document's own origin; the host drops
// messages without the key of its current document, so neither a popup (which shares these
// scripts) nor a document that is being navigated away from is ever answered.
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage;
  const origin = String(location.origin);
  const held = [];
  let key = typeof globalThis.__QUILLBOX_RELAY_KEY__ === 'string' ? globalThis.__QUILLBOX_RELAY_KEY__ : null;
  const send = (text) => Reflect.apply(post, handler, [key + '\n' + origin + '\n' + text]);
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
