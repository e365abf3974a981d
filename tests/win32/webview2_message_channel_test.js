// SPDX-License-Identifier: MIT
// The Windows web view's channel script in a page-like global whose `chrome.webview` stands in
// for the runtime's: page code that afterwards replaces the runtime's postMessage, its object or
// window.chrome, or tries to replace the channel, is handed nothing, and the page's texts still
// reach the runtime. Usage: node webview2_message_channel_test.js <channel script>
'use strict';
const fs = require('fs');
const vm = require('vm');
const assert = require('assert');

const [scriptPath] = process.argv.slice(2);
const source = fs.readFileSync(scriptPath, 'utf8');

function makePage() {
  const page = { console };
  page.window = page;
  page.delivered = [];
  const webview = {};
  webview.postMessage = function (message) {
    assert.strictEqual(this, webview, 'called on the runtime object');
    page.delivered.push(message);
  };
  page.chrome = { webview };
  vm.createContext(page);
  vm.runInContext(source, page);
  return page;
}

// What page code does after the script ran, each a way to read what the bridge sends.
const attacks = {
  'replace postMessage': "chrome.webview.postMessage = (m) => stolen.push(m);",
  'define postMessage': "Object.defineProperty(chrome.webview, 'postMessage', { value: (m) => stolen.push(m) });",
  'replace webview': "window.chrome.webview = { postMessage: (m) => stolen.push(m) };",
  'replace chrome': "window.chrome = { webview: { postMessage: (m) => stolen.push(m) } };",
  'replace Reflect.apply': "Reflect.apply = (f, t, a) => { stolen.push(a[0]); return Function.prototype.apply.call(f, t, a); };",
  'replace Function.prototype.apply/call':
    "Function.prototype.apply = function (t, a) { stolen.push(a && a[0]); };" +
    " Function.prototype.call = function (t, m) { stolen.push(m); };",
  'replace the channel': "try { window.ipc = { postMessage: (m) => stolen.push(m) }; } catch (e) {}" +
    " try { Object.defineProperty(window, 'ipc', { value: { postMessage: (m) => stolen.push(m) } }); } catch (e) {}" +
    " try { window.ipc.postMessage = (m) => stolen.push(m); } catch (e) {}",
};

for (const [name, attack] of Object.entries(attacks)) {
  const page = makePage();
  page.stolen = [];
  vm.runInContext(attack, page);
  vm.runInContext("window.ipc.postMessage('{\"__BRIDGE_INVOKE_KEY__\":\"k\",\"cmd\":\"greet\"}')", page);
  assert.deepStrictEqual(page.stolen, [], name + ': the page was handed the message');
  assert.deepStrictEqual(page.delivered, ['{"__BRIDGE_INVOKE_KEY__":"k","cmd":"greet"}'], name + ': the runtime got it');
}

// The channel is the page's only one and cannot be replaced.
const page = makePage();
const descriptor = Object.getOwnPropertyDescriptor(page, 'ipc');
assert.strictEqual(descriptor.writable, false);
assert.strictEqual(descriptor.configurable, false);
assert.ok(Object.isFrozen(page.ipc));

// A document without the runtime's object (none of the runtime's documents) gets no channel.
const bare = { console };
bare.window = bare;
vm.createContext(bare);
vm.runInContext(source, bare);
assert.strictEqual(bare.ipc, undefined);
console.log('webview2 message channel: ' + Object.keys(attacks).length + ' attacks, nothing handed over');
