// SPDX-License-Identifier: MIT
// Runs the opener's link script against a stand-in window and checks the click rules.
// Usage: node link_script_test.js <path to link_script.js>
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');

function load() {
  const listeners = [];
  const sent = [];
  const window = {
    addEventListener(type, listener) {
      listeners.push({ type, listener });
    },
    __BRIDGE_INTERNALS__: {
      invoke(cmd, args) {
        sent.push({ cmd, args });
        return Promise.reject(new Error('refused by the host'));
      },
    },
  };
  vm.runInNewContext(source, { window, URL });
  assert.deepStrictEqual(listeners.map((l) => l.type), ['click']);
  return {
    sent,
    click(path, init) {
      const event = Object.assign(
        { defaultPrevented: false, button: 0, metaKey: false, altKey: false, ctrlKey: false, shiftKey: false },
        init,
        {
          composedPath: () => path,
          preventDefault() {
            this.defaultPrevented = true;
          },
        }
      );
      listeners[0].listener(event);
      return event;
    },
  };
}

const anchor = (href, target, nodeName) => ({ nodeName: nodeName || 'A', href, target: target || '' });
const span = { nodeName: 'SPAN' };
const body = { nodeName: 'BODY' };
const https = 'https://example.com/docs?a=1#b';

const cases = [
  { name: 'blank target, https', path: [anchor(https, '_blank')], sends: https },
  { name: 'blank target, http', path: [anchor('http://example.com/', '_blank')], sends: 'http://example.com/' },
  { name: 'blank target, mailto', path: [anchor('mailto:a@b.example', '_blank')], sends: 'mailto:a@b.example' },
  { name: 'blank target, tel', path: [anchor('tel:+123', '_blank')], sends: 'tel:+123' },
  { name: 'nested in the anchor', path: [span, anchor(https, '_blank'), body], sends: https },
  { name: 'lower-case node name (SVG anchor)', path: [anchor(https, '_blank', 'a')], sends: https },
  { name: 'ctrl on an ordinary link', path: [anchor(https)], init: { ctrlKey: true }, sends: https },
  { name: 'shift on an ordinary link', path: [anchor(https, '_self')], init: { shiftKey: true }, sends: https },
  { name: 'ordinary link', path: [anchor(https)] },
  { name: 'other named target', path: [anchor(https, 'frame')] },
  { name: 'alt held', path: [anchor(https, '_blank')], init: { altKey: true } },
  { name: 'meta held', path: [anchor(https, '_blank')], init: { metaKey: true } },
  { name: 'middle button', path: [anchor(https, '_blank')], init: { button: 1 } },
  { name: 'already prevented', path: [anchor(https, '_blank')], init: { defaultPrevented: true }, prevented: true },
  { name: 'blob address', path: [anchor('blob:https://example.com/1234', '_blank')] },
  { name: 'data address', path: [anchor('data:text/plain,hi', '_blank')] },
  { name: 'javascript address', path: [anchor('javascript:void(0)', '_blank')] },
  { name: 'file address', path: [anchor('file:///etc/passwd', '_blank')] },
  { name: 'no anchor', path: [span, body] },
  { name: 'anchor without address', path: [anchor('', '_blank')] },
  { name: 'first anchor decides', path: [anchor('', '_blank'), anchor(https, '_blank')] },
  { name: 'unparsable address', path: [anchor('not a url', '_blank')] },
];

let unhandled = null;
process.on('unhandledRejection', (reason) => {
  unhandled = reason;
});

for (const c of cases) {
  const page = load();
  const event = page.click(c.path, c.init);
  if (c.sends) {
    assert.deepStrictEqual(JSON.parse(JSON.stringify(page.sent)), [{ cmd: 'plugin:opener|open_url', args: { url: c.sends } }], c.name);
    assert.strictEqual(event.defaultPrevented, true, c.name + ': the web runtime must not open a window');
  } else {
    assert.deepStrictEqual(page.sent, [], c.name);
    assert.strictEqual(event.defaultPrevented, Boolean(c.prevented), c.name + ': left to the web runtime');
  }
}

setImmediate(() => {
  assert.strictEqual(unhandled, null, 'a refused open_url must not surface as an unhandled rejection');
  console.log('link script: ' + cases.length + ' click cases passed');
});
