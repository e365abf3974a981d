// Runs the script below only in the host's own view, once own_view_check.js (in the host's
// isolated world, before or after this one) has said so; anywhere else (a popup of the page)
// it never runs and leaves nothing behind. The word comes from the host and lives only in
// these closures, so page code cannot set the script off; what the waiting listener touches
// is captured first, so a page that fires the event at it learns nothing.
(function (run) {
  const word = '__WORD__';
  const apply = Reflect.apply;
  const detail = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const remove = EventTarget.prototype.removeEventListener;
  const target = document;
  if (!document.dispatchEvent(new CustomEvent('__QUILLBOX_VIEW_ASK__', { cancelable: true }))) {
    apply(run, window, []);
    return;
  }
  const wait = (event) => {
    let given;
    try {
      given = apply(detail, event, []);
    } catch (e) {
      return;
    }
    if (given !== word) return;
    apply(remove, target, ['__QUILLBOX_VIEW_GO__', wait, true]);
    apply(run, window, []);
  };
  document.addEventListener('__QUILLBOX_VIEW_GO__', wait, true);
})(function () {
/*__SCRIPT__*/
});
