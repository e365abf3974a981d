// SPDX-License-Identifier: MIT
// Sends links that would open a new browsing context (target "_blank", or a Ctrl/Shift click)
// to the user's default program instead of a window of the web runtime.
(function () {
  const openableProtocols = ['http:', 'https:', 'mailto:', 'tel:'];

  function firstAnchor(event) {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (const node of path) {
      if (node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') {
        return node;
      }
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    const anchor = firstAnchor(event);
    if (!anchor || !anchor.href) {
      return;
    }
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) {
      return;
    }
    let url;
    try {
      url = new URL(anchor.href);
    } catch (_error) {
      return;
    }
    if (!openableProtocols.includes(url.protocol)) {
      return;
    }
    event.preventDefault();
    // Fire and forget: a refusal or a failure to start the program is not the page's concern here.
    const sent = window.__BRIDGE_INTERNALS__.invoke('plugin:opener|open_url', { url: url.href });
    if (sent && typeof sent.catch === 'function') {
      sent.catch(function () {});
    }
  });
})();
