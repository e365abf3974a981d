// The page's end of the message channel: window.ipc.postMessage(text) hands the text to the
// relay in the host's isolated world, which is installed in the main frame only. Everything is
// captured before the page's scripts run, and the event's options have no prototype, so page
// code cannot step into a send.
(function () {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const apply = Reflect.apply;
  const Custom = CustomEvent;
  const toText = String;
  const create = Object.create;
  const target = document;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (s) => {
        const init = create(null);
        init.detail = toText(s);
        apply(dispatch, target, [new Custom('__QUILLBOX_POST__', init)]);
      }
    })
  });
})();
