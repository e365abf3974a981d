// The page's end of the message channel: window.ipc.postMessage(text) hands the text to the
// relay in the host's isolated world, which is installed in the main frame only. The two worlds
// share nothing but the document, and whatever crosses the document (an event) any listener of
// the page could read; so only a MessagePort crosses it, once, while no page script has run yet,
// and every text goes through that port. Both scripts run at document start, in either order:
// each listens, then offers a port of its own; whichever runs second reaches the first, which
// takes the port and cancels the offer, so both know the pair is made. After that neither
// listens, and nothing offered later is taken. Every built-in is captured here, so page code
// that replaces one never steps into a send.
(function () {
  const apply = Reflect.apply;
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const preventDefault = Event.prototype.preventDefault;
  const stopPropagation = Event.prototype.stopImmediatePropagation;
  const eventPorts = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'ports').get;
  const portPost = MessagePort.prototype.postMessage;
  const Channel = MessageChannel;
  const Message = MessageEvent;
  const toText = String;
  const create = Object.create;
  const freeze = Object.freeze;
  const push = Array.prototype.push;
  const splice = Array.prototype.splice;
  const target = document;
  const ownOffer = '__QUILLBOX_PORT_FROM_PAGE__';
  const relayOffer = '__QUILLBOX_PORT_FROM_RELAY__';

  let port = null;
  // What the page posts before the pair is made (only if the relay never runs: then nothing
  // ever goes out).
  const held = [];
  const paired = (given) => {
    port = given;
    apply(remove, target, [relayOffer, onOffer, true]);
    const early = apply(splice, held, [0, held.length]);
    for (let i = 0; i < early.length; i++) apply(portPost, port, [early[i]]);
  };
  function onOffer(event) {
    if (port !== null) return;
    const ports = apply(eventPorts, event, []);
    if (ports.length !== 1) return;
    apply(stopPropagation, event, []);
    apply(preventDefault, event, []);
    paired(ports[0]);
  }
  apply(add, target, [relayOffer, onOffer, true]);
  if (port === null) {
    const pair = new Channel();
    const init = create(null);
    init.ports = [pair.port2];
    init.cancelable = true;
    if (!apply(dispatch, target, [new Message(ownOffer, init)])) paired(pair.port1);
  }

  Object.defineProperty(window, 'ipc', {
    value: freeze({
      postMessage: (s) => {
        const text = toText(s);
        if (port === null) apply(push, held, [text]); else apply(portPost, port, [text]);
      }
    })
  });
})();
