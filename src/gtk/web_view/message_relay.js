// Runs in the host's isolated world of the main frame: the only place that can reach the
// host's message handler, and where the page cannot change what `location` says. Each message
// carries the key the host gave this document and the document's own origin; the host drops
// messages without the key of its current document, so neither a popup (which shares these
// scripts) nor a document that is being navigated away from is ever answered. The page's texts
// arrive as events on an element in no document, paired with the page world's channel script
// at document start; see message_channel.js.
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

  const pageOffer = '__QUILLBOX_CHANNEL_FROM_PAGE__';
  const ownOffer = '__QUILLBOX_CHANNEL_FROM_RELAY__';
  const textEvent = '__QUILLBOX_TEXT__';
  let channel = null;
  const receive = (e) => {
    if (typeof e.detail !== 'string') return;
    if (key === null) held.push(e.detail); else send(e.detail);
  };
  const paired = (given) => {
    channel = given;
    document.removeEventListener(pageOffer, onOffer, true);
  };
  function onOffer(event) {
    const given = event.relatedTarget;
    if (channel !== null || !given) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    given.addEventListener(textEvent, receive);
    paired(given);
  }
  document.addEventListener(pageOffer, onOffer, true);
  if (channel === null) {
    const own = document.createElement('span');
    own.addEventListener(textEvent, receive);
    if (!document.dispatchEvent(new MouseEvent(ownOffer, { relatedTarget: own, cancelable: true }))) paired(own);
  }
})();
