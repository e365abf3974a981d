// The first script of the host's isolated world, in every frame. The engine runs a view's
// scripts in the page's popups too, whatever content manager a popup is made with, so nothing
// in the page can tell whether it is in the host's own view: only the host knows. This frame
// asks it with one synchronous request, which the host answers by the view the request comes
// from; the isolated world is out of page code's reach and not bound by the page's content
// rules. The address is new for each request, so that no cached answer of one view serves
// another, and the request leaves no entry in the page's resource timings (the only ones
// there yet, at document start, are its own). In the host's view the page-world scripts are then let run (own_view_gate.js): the
// engine runs the worlds in no fixed order, so those that ran before this one wait for its
// word and those after it ask and are answered. Anywhere else none of them ever runs.
(function () {
  'use strict';
  const word = '__WORD__';
  let own = false;
  try {
    const request = new XMLHttpRequest();
    request.open('GET', '__VIEW_URL__' + Date.now() + '-' + Math.random(), false);
    request.send();
    own = request.status === 200 && request.responseText === '__ANSWER__';
  } catch (e) {
    own = false;
  }
  try {
    performance.clearResourceTimings();
  } catch (e) {
    // Nothing recorded, nothing to clear.
  }
  if (!own) return;
  Object.defineProperty(globalThis, '__QUILLBOX_OWN_VIEW__', { value: true });
  document.addEventListener('__QUILLBOX_VIEW_ASK__', (event) => event.preventDefault(), true);
  document.dispatchEvent(new CustomEvent('__QUILLBOX_VIEW_GO__', { detail: word }));
})();
