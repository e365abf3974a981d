// The page's message channel on the Windows web view, in every document before the page's own
// scripts: window.ipc.postMessage(text) hands the text to the runtime's own postMessage. The
// runtime's object, its function and every built-in used are taken here, once, so page code that
// later replaces window.chrome, window.chrome.webview or its postMessage is handed nothing.
(function () {
  const runtime = window.chrome;
  const webview = runtime ? runtime.webview : undefined;
  const post = webview ? webview.postMessage : undefined;
  if (typeof post !== 'function') return;
  const apply = Reflect.apply;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (s) => {
        apply(post, webview, [s]);
      }
    })
  });
})();
