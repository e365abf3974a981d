// Runs in the host's isolated world of the main frame: the only place that can reach the
// host's message handler, and where the page cannot change what `location` says. Each message
// carries the key the host gave this document and the document's own origin; the host drops
// messages without the key of its current document, so neither a popup (which shares these
// scripts) nor a document that is being navigated away from is ever answered. The page's texts
// arrive on a MessagePort paired with the page world's channel script at document start; see
// message_channel.js.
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

  const pageOffer = '__QUILLBOX_PORT_FROM_PAGE__';
  const ownOffer = '__QUILLBOX_PORT_FROM_RELAY__';
  let port = null;
  const receive = (e) => {
    if (typeof e.data !== 'string') return;
    if (key === null) held.push(e.data); else send(e.data);
  };
  const paired = (given) => {
    port = given;
    document.removeEventListener(pageOffer, onOffer, true);
    port.onmessage = receive;
  };
  function onOffer(event) {
    if (port !== null || event.ports.length !== 1) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    paired(event.ports[0]);
  }
  document.addEventListener(pageOffer, onOffer, true);
  if (port === null) {
    const pair = new MessageChannel();
    if (!document.dispatchEvent(new MessageEvent(ownOffer, { ports: [pair.port2], cancelable: true }))) paired(pair.port1);
  }
})();
