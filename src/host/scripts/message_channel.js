// The page's end of the message channel: window.ipc.postMessage(text) hands the text to the
// relay in the host's isolated world, which is installed in the main frame only.
(function () {
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;
  const target = document;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (s) => {
        dispatch.call(target, new Custom('__QUILLBOX_POST__', { detail: String(s) }));
      }
    })
  });
})();
