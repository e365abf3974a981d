// The page's end of the message channel: window.ipc.postMessage(text) hands the text to the
// relay in the host's isolated world, which is installed in the main frame only. The two worlds
// share nothing but the DOM, and whatever is dispatched in the document any listener of the page
// can read; so the texts go as events on an element that is in no document, which page code has
// no way to reach. The element crosses the document once, as the related target of an offer,
// while no page script has run yet. Both scripts run at document start, in either order: each
// listens, then offers an element of its own; whichever runs second reaches the first, which
// takes the element and cancels the offer, so both know the pair is made. After that neither
// listens, and nothing offered later is taken. Every built-in is captured here, so page code
// that replaces one never steps into a send.
(function () {
  const apply = Reflect.apply;
  const add = EventTarget.prototype.addEventListener;
  const remove = EventTarget.prototype.removeEventListener;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const preventDefault = Event.prototype.preventDefault;
  const stopPropagation = Event.prototype.stopImmediatePropagation;
  const relatedTarget = Object.getOwnPropertyDescriptor(MouseEvent.prototype, 'relatedTarget').get;
  const createElement = Document.prototype.createElement;
  const Offer = MouseEvent;
  const Custom = CustomEvent;
  const toText = String;
  const create = Object.create;
  const freeze = Object.freeze;
  const push = Array.prototype.push;
  const splice = Array.prototype.splice;
  const target = document;
  const ownOffer = '__QUILLBOX_CHANNEL_FROM_PAGE__';
  const relayOffer = '__QUILLBOX_CHANNEL_FROM_RELAY__';
  const textEvent = '__QUILLBOX_TEXT__';

  let channel = null;
  const post = (text) => {
    const init = create(null);
    init.detail = text;
    apply(dispatch, channel, [new Custom(textEvent, init)]);
  };
  // What the page posts before the pair is made (only if the relay never runs: then nothing
  // ever goes out).
  const held = [];
  const paired = (given) => {
    channel = given;
    apply(remove, target, [relayOffer, onOffer, true]);
    const early = apply(splice, held, [0, held.length]);
    for (let i = 0; i < early.length; i++) post(early[i]);
  };
  function onOffer(event) {
    if (channel !== null) return;
    const given = apply(relatedTarget, event, []);
    if (given === null || given === undefined) return;
    apply(stopPropagation, event, []);
    apply(preventDefault, event, []);
    paired(given);
  }
  apply(add, target, [relayOffer, onOffer, true]);
  if (channel === null) {
    const own = apply(createElement, target, ['span']);
    const init = create(null);
    init.relatedTarget = own;
    init.cancelable = true;
    if (!apply(dispatch, target, [new Offer(ownOffer, init)])) paired(own);
  }

  Object.defineProperty(window, 'ipc', {
    value: freeze({
      postMessage: (s) => {
        const text = toText(s);
        if (channel === null) apply(push, held, [text]); else post(text);
      }
    })
  });
})();
