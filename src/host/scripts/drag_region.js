// Elements marked with data-shell-drag-region move the window (single press) or toggle
// maximized (double press).
(function () {
  const ATTR = 'data-shell-drag-region';
  const CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
  const CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'];

  function isClickable(el) {
    if (CLICKABLE_TAGS.indexOf(el.tagName) !== -1) return true;
    const editable = el.getAttribute('contenteditable');
    if (editable !== null && editable !== 'false') return true;
    const tabindex = el.getAttribute('tabindex');
    if (tabindex !== null && tabindex !== '-1') return true;
    const role = el.getAttribute('role');
    return role !== null && CLICKABLE_ROLES.indexOf(role) !== -1;
  }

  function isDrag(event) {
    const path = event.composedPath();
    let first = true;
    for (let i = 0; i < path.length; i++) {
      const el = path[i];
      if (!(el instanceof HTMLElement)) continue;
      const isTarget = first;
      first = false;
      if (el.hasAttribute(ATTR)) {
        const value = el.getAttribute(ATTR);
        if (value === 'false') return false;
        if (value === 'deep') return true;
        if (value === '' || value === 'true') return isTarget;
        continue;
      }
      if (isClickable(el)) return false;
    }
    return false;
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    if (!isDrag(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    const internals = window.__BRIDGE_INTERNALS__;
    if (internals && internals.invoke) internals.invoke('plugin:window|' + command).catch(() => {});
  });
})();
