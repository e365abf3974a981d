// Runs in the host's isolated world of the main frame: the only place that can reach the
// host's message handler.
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  document.addEventListener('__QUILLBOX_POST__', (e) => {
    if (typeof e.detail === 'string') handler.postMessage(e.detail);
  }, true);
})();
