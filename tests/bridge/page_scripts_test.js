// SPDX-License-Identifier: MIT
// Runs the rendered page scripts in a bare page-like global and exercises the bridge from the
// page side. Usage: node page_scripts_test.js <bundle.js> <queue.js> <invoke key>
'use strict';
const fs = require('fs');
const vm = require('vm');
const assert = require('assert');

const [bundlePath, queuePath, key] = process.argv.slice(2);

function makePage(fetchImpl, protocol = 'https:') {
  const page = { console: { warn: () => {}, error: console.error, log: console.log } };
  page.window = page;
  page.reloads = 0;
  page.location = { protocol, reload: () => { page.reloads += 1; } };
  page.listeners = {};
  page.addEventListener = (type, listener) => { (page.listeners[type] = page.listeners[type] || []).push(listener); };
  page.fetch = fetchImpl;
  page.Headers = Headers;
  page.Response = Response;
  page.ReadableStream = ReadableStream;
  page.ReadableStreamDefaultReader = ReadableStreamDefaultReader;
  page.crypto = globalThis.crypto;
  page.setInterval = setInterval;
  page.clearInterval = clearInterval;
  page.posted = [];
  page.ipc = { postMessage: (text) => page.posted.push(JSON.parse(text)) };
  vm.createContext(page);
  return page;
}

// A request header by name in any case, whether the page handed fetch a Headers object or a record.
function header(init, name) {
  const headers = init.headers;
  if (typeof headers.get === 'function') return headers.get(name);
  const found = Object.keys(headers).find((k) => k.toLowerCase() === name.toLowerCase());
  return found === undefined ? null : headers[found];
}

function reply(body, ok, contentType) {
  return Promise.resolve(
    new Response(body, { headers: { 'Bridge-Response': ok ? 'ok' : 'error', 'content-type': contentType } })
  );
}

async function main() {
  const requests = [];
  let mode = 'ok';
  const page = makePage((url, init) => {
    requests.push({ url, init });
    if (mode === 'ok') return reply(JSON.stringify('hi'), true, 'application/json');
    if (mode === 'error') return reply(JSON.stringify('Command x not found'), false, 'application/json');
    if (mode === 'bytes') return reply(new Uint8Array([1, 2, 3]), true, 'application/octet-stream');
    return Promise.reject(new TypeError('scheme refused'));
  });
  vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), page);
  const I = page.__BRIDGE_INTERNALS__;

  assert.strictEqual(page.isDesktopShell, true);
  assert.strictEqual(I.metadata.currentWindow.label, 'main');
  assert.strictEqual(I.metadata.currentWebview.label, 'main');
  assert.strictEqual(I.__BRIDGE_PATTERN__.pattern, 'brownfield');
  assert.ok(Object.isFrozen(I.__BRIDGE_PATTERN__));
  assert.deepStrictEqual(Object.keys(I.plugins), []);
  for (const name of ['postMessage', 'ipc', 'invoke', 'runCallback', 'convertFileSrc']) {
    assert.strictEqual(Object.getOwnPropertyDescriptor(I, name).writable, false, name);
  }
  // The key lives only in the invoke script's closure.
  for (const name of Object.getOwnPropertyNames(page)) {
    assert.ok(!JSON.stringify(String(page[name])).includes(key) || name === 'posted', name);
  }

  assert.strictEqual(await I.invoke('greet', { name: 'Ada' }), 'hi');
  const first = requests[0];
  assert.ok(first.url.endsWith('/greet'), first.url);
  assert.strictEqual(first.init.method, 'POST');
  // What carries the key has no prototype, so no page getter or replaced built-in runs on it.
  assert.strictEqual(Object.getPrototypeOf(first.init), null);
  assert.strictEqual(Object.getPrototypeOf(first.init.headers), null);
  assert.strictEqual(header(first.init, 'Content-Type'), 'application/json');
  assert.strictEqual(header(first.init, 'Bridge-Invoke-Key'), key);
  assert.match(header(first.init, 'Bridge-Callback'), /^\d+$/);
  assert.strictEqual(first.init.body, '{"name":"Ada"}');
  assert.strictEqual(I.callbacks.size, 0, 'both callbacks are removed');

  assert.strictEqual(
    I.convertFileSrc('plugin:a|b', 'ipc').endsWith('/plugin%3Aa%7Cb'),
    true
  );

  // Option headers come first; the bridge headers replace same-named ones.
  await I.invoke('x', vm.runInContext("new Map([['a', 1]])", page), { headers: { 'X-Extra': 'e', 'Bridge-Invoke-Key': 'forged' } });
  assert.strictEqual(header(requests[1].init, 'X-Extra'), 'e');
  assert.strictEqual(header(requests[1].init, 'Bridge-Invoke-Key'), key);
  assert.strictEqual(requests[1].init.body, '{"a":1}');

  await I.invoke('bytes', vm.runInContext('new Uint8Array([5, 6])', page));
  assert.strictEqual(header(requests[2].init, 'Content-Type'), 'application/octet-stream');

  mode = 'bytes';
  const buffer = await I.invoke('raw');
  assert.deepStrictEqual(Array.from(new Uint8Array(buffer)), [1, 2, 3]);

  mode = 'error';
  await assert.rejects(I.invoke('x'), (e) => e === 'Command x not found');
  assert.strictEqual(I.callbacks.size, 0);

  // A failed scheme request switches the page to the message channel for good.
  mode = 'fail';
  const pending = I.invoke('greet', { name: 'Bo' }, { headers: { H: 'v' } });
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.strictEqual(page.posted.length, 1);
  const message = page.posted[0];
  assert.strictEqual(message.cmd, 'greet');
  assert.deepStrictEqual(message.payload, { name: 'Bo' });
  assert.strictEqual(message.__BRIDGE_INVOKE_KEY__, key);
  assert.deepStrictEqual(message.options, { headers: { H: 'v' }, customProtocolIpcBlocked: true });
  I.runCallback(message.callback, 'via message');
  assert.strictEqual(await pending, 'via message');
  const before = requests.length;
  I.invoke('later', vm.runInContext('new Uint8Array([7])', page));
  assert.strictEqual(requests.length, before, 'no more scheme requests');
  assert.deepStrictEqual(page.posted[1].payload, [7]);

  // Page code that redefines the constructors' instanceof checks or puts a toJSON getter on
  // Object.prototype is shown only its own values, never what carries the key.
  page.__caught = [];
  vm.runInContext(`
    for (const C of [Map, Uint8Array, ArrayBuffer, Headers, Object, Array]) {
      Object.defineProperty(C, Symbol.hasInstance, { configurable: true, value: (v) => { __caught.push(v); return false; } });
    }
    Object.defineProperty(Object.prototype, 'toJSON', { configurable: true, get() { __caught.push(this); return undefined; } });
  `, page);
  await Promise.race([I.invoke('hooked', vm.runInContext("new Map([['a', 1]])", page)), new Promise((r) => setTimeout(r, 20))]);
  vm.runInContext('delete Object.prototype.toJSON', page);
  const hooked = page.posted[2];
  assert.strictEqual(hooked.cmd, 'hooked');
  assert.strictEqual(hooked.__BRIDGE_INVOKE_KEY__, key);
  assert.deepStrictEqual(hooked.payload, { a: 1 });
  assert.ok(page.__caught.length > 0, 'the hooks ran');
  for (const seenValue of page.__caught) {
    assert.ok(!JSON.stringify(String(Object.keys(seenValue || {}))).includes('__BRIDGE_INVOKE_KEY__'));
    assert.ok(!Object.values(seenValue || {}).includes(key));
  }

  // Events: the listen script, the listeners function and unregisterListener.
  const seen = [];
  const handlerId = I.transformCallback((event) => seen.push(event), false);
  vm.runInContext(fs.readFileSync(bundlePath + '.listen', 'utf8').replace('HANDLER', String(handlerId)), page);
  vm.runInContext(fs.readFileSync(bundlePath + '.deliver', 'utf8'), page);
  assert.strictEqual(JSON.stringify(seen), JSON.stringify([{ event: 'app:ready/1', payload: { n: 1 }, id: 0 }]));
  page.__BRIDGE_EVENT_INTERNALS__.unregisterListener('app:ready/1', 0);
  assert.strictEqual(I.callbacks.has(handlerId), false);
  assert.throws(() => page.__BRIDGE_EVENT_INTERNALS__.unregisterListener('app:ready/1', 99), (e) => e.name === 'TypeError');

  // A document restored from a back/forward cache is loaded afresh, so that what the host let go
  // of when it was left is registered again; an ordinary show is left alone.
  assert.strictEqual((page.listeners.pageshow || []).length, 1);
  for (const listener of page.listeners.pageshow) listener({ persisted: false });
  assert.strictEqual(page.reloads, 0);
  for (const listener of page.listeners.pageshow) listener({ persisted: true });
  assert.strictEqual(page.reloads, 1);

  // A document that is not a page of the network or of the program's scheme (the host's status
  // screen) gets nothing of the bridge: the scripts end before they define anything.
  const hostDocument = makePage(() => { throw new Error('no request expected'); }, 'about:');
  assert.throws(() => vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), hostDocument), /no bridge in this document/);
  assert.strictEqual(hostDocument.__BRIDGE_INTERNALS__, undefined);
  assert.strictEqual(hostDocument.isDesktopShell, undefined);
  assert.strictEqual(hostDocument.__QUILLBOX_INVOKE_KEY__, undefined);

  // A "__proto__" member of a payload stays an own member on every path that pastes JSON into a
  // script, and gives no object another prototype.
  const protoSeen = [];
  const protoHandler = I.transformCallback((event) => protoSeen.push(event), false);
  vm.runInContext(fs.readFileSync(bundlePath + '.listen', 'utf8').replace('HANDLER', String(protoHandler)), page);
  const pageJson = vm.runInContext('JSON', page);
  const objectPrototype = vm.runInContext('Object.prototype', page);
  const arrayPrototype = vm.runInContext('Array.prototype', page);
  const walk = (value, visit) => {
    if (value === null || typeof value !== 'object') return;
    visit(value);
    for (const name of Object.keys(value)) walk(value[name], visit);
  };
  for (const c of JSON.parse(fs.readFileSync(bundlePath + '.proto', 'utf8'))) {
    let got;
    if (c.kind === 'event') {
      protoSeen.length = 0;
      vm.runInContext(c.script, page);
      assert.strictEqual(protoSeen.length, 1, c.name);
      got = protoSeen[0].payload;
    } else {
      I.callbacks.set(c.id, (value) => { got = value; });
      vm.runInContext(c.script, page);
      I.callbacks.delete(c.id);
      if (c.kind === 'message') got = got.message;
    }
    assert.strictEqual(pageJson.stringify(got), JSON.stringify(JSON.parse(c.expected)), c.name);
    let holders = 0;
    walk(got, (object) => {
      const proto = Object.getPrototypeOf(object);
      assert.ok(proto === objectPrototype || proto === arrayPrototype, c.name + ': an object with another prototype');
      assert.strictEqual(object.isAdmin === true && !Object.prototype.hasOwnProperty.call(object, 'isAdmin'), false, c.name);
      if (Object.prototype.hasOwnProperty.call(object, '__proto__')) ++holders;
    });
    assert.strictEqual(holders, 1, c.name + ': the member is an own member');
  }

  // Calls made before `ipc` exists wait for it, then run in order.
  const queued = makePage((url) => {
    requests.push({ url });
    return reply('1', true, 'application/json');
  });
  vm.runInContext(fs.readFileSync(queuePath, 'utf8'), queued);
  const Q = queued.__BRIDGE_INTERNALS__;
  const count = requests.length;
  const a = Q.invoke('first');
  const b = Q.invoke('second');
  assert.strictEqual(requests.length, count);
  Object.defineProperty(Q, 'ipc', { value: (m) => Q.postMessage(m) });
  assert.deepStrictEqual([await a, await b], [1, 1]);
  assert.ok(requests[count].url.endsWith('/first') && requests[count + 1].url.endsWith('/second'));

  // A queued call whose payload cannot be written as JSON fails alone; the calls queued after it
  // still go out and are answered, in order. Both queues: the one waiting for `ipc` and the one
  // waiting for the host's key.
  const numbered = (name, ask) => {
    const answers = [];
    for (let i = 0; i < 10; i++) answers.push(ask(name + i).then((v) => ({ i, v }), (e) => ({ i, e })));
    return answers;
  };
  const echoName = (url) => reply(JSON.stringify(url.slice(url.lastIndexOf('/') + 1)), true, 'application/json');
  for (const scripts of [queuePath, bundlePath.replace(/bundle\.js$/, 'hostkey.js')]) {
    for (const [what, payloadText, text] of [['a BigInt', '({ n: 10n })', /BigInt/],
                                             ['a cycle', '(() => { const o = {}; o.self = o; return o; })()', /circular/i]]) {
      const sent = [];
      const early = makePage((url) => {
        sent.push(url.slice(url.lastIndexOf('/') + 1));
        return echoName(url);
      });
      vm.runInContext(fs.readFileSync(scripts, 'utf8'), early);
      const E = early.__BRIDGE_INTERNALS__;
      const payload = vm.runInContext(payloadText, early);
      const bad = E.invoke('bad', payload).then(() => 'resolved', (e) => e);
      const good = numbered('good', (name) => E.invoke(name, { ok: true }));
      await new Promise((resolve) => setTimeout(resolve, 20));
      assert.deepStrictEqual(sent, [], what + ': nothing is sent while waiting');
      if (scripts === queuePath) {
        Object.defineProperty(E, 'ipc', { value: (m) => E.postMessage(m) });
      } else {
        vm.runInContext(fs.readFileSync(scripts + '.deliver', 'utf8'), early);
      }
      const failure = await bad;
      assert.strictEqual(failure.name, 'TypeError', what + ': ' + failure);
      assert.match(String(failure.message), text, what);
      const answered = await Promise.all(good);
      assert.deepStrictEqual(answered, answered.map((_, i) => ({ i, v: 'good' + i })), what);
      assert.deepStrictEqual(sent, answered.map((_, i) => 'good' + i), what + ': sent in order');
      assert.strictEqual(E.callbacks.size, 0, what + ': no callback is left behind');
      // Once the way is open, an unencodable call still fails alone.
      assert.match(String(await E.invoke('bad', payload).catch((e) => e.message)), text, what);
      assert.strictEqual(E.callbacks.size, 0, what);
    }
  }

  // With the key kept out of the script, commands wait until the host hands it over.
  const later = makePage((url, init) => {
    requests.push({ url, init });
    return reply('2', true, 'application/json');
  });
  const hostKeyPath = bundlePath.replace(/bundle\.js$/, 'hostkey.js');
  const bundleText = fs.readFileSync(hostKeyPath, 'utf8');
  assert.ok(!bundleText.includes(key), 'the key is not in the scripts');
  vm.runInContext(bundleText, later);
  const waitingFor = requests.length;
  const early = later.__BRIDGE_INTERNALS__.invoke('early');
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.strictEqual(requests.length, waitingFor, 'nothing is sent without the key');
  vm.runInContext(fs.readFileSync(hostKeyPath + '.deliver', 'utf8'), later);
  assert.strictEqual(await early, 2);
  assert.strictEqual(header(requests[waitingFor].init, 'Bridge-Invoke-Key'), key);
  // A second hand-over, such as one a page might try, changes nothing.
  later.__QUILLBOX_INVOKE_KEY__('forged');
  await later.__BRIDGE_INTERNALS__.invoke('again');
  assert.strictEqual(header(requests[waitingFor + 1].init, 'Bridge-Invoke-Key'), key);

  // A large binary body is read piece by piece into a buffer sized by its Content-Length. The
  // length only sizes the buffer: a body longer or shorter than announced comes whole and exact.
  const large = 8 << 20;
  const pattern = (size) => Uint8Array.from({ length: size }, (_, i) => (i * 7 + (i >> 12)) % 251);
  const streamed = (bytes, pieceSize) => new ReadableStream({
    start(controller) {
      for (let at = 0; at < bytes.length; at += pieceSize) controller.enqueue(bytes.slice(at, at + pieceSize));
      controller.close();
    }
  });
  let body = null;
  const sized = makePage(() => Promise.resolve(new Response(streamed(body.bytes, body.piece), {
    headers: { 'Bridge-Response': 'ok', 'content-type': 'application/octet-stream', 'content-length': String(body.announced) }
  })));
  vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), sized);
  for (const [what, size, announced, piece] of [
    ['as announced', large + 5, large + 5, 65536],
    ['longer than announced', large + 300000, large, 8192],
    ['shorter than announced', large - 5, large, 100000],
    ['below the size read in pieces', 3000, 3000, 1000],
    ['with no usable length', large, 'lots', 65536],
    ['empty', 0, 0, 1]
  ]) {
    body = { bytes: pattern(size), announced, piece };
    const got = await sized.__BRIDGE_INTERNALS__.invoke('raw');
    assert.strictEqual(Object.prototype.toString.call(got), '[object ArrayBuffer]', what);
    assert.strictEqual(got.byteLength, size, what);
    assert.ok(Buffer.from(got).equals(Buffer.from(body.bytes)), what);
  }

  // Runs of ids: each listener of the run, in the host's order, and an id the page never
  // registered is passed over.
  {
    const runs = makePage(() => reply('null', true, 'application/json'));
    vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), runs);
    const got = [];
    const listenText = fs.readFileSync(bundlePath + '.listen', 'utf8').replace('"app:ready/1"', '"runs"');
    for (const id of [0, 1, 2, 3]) {
      const handler = runs.__BRIDGE_INTERNALS__.transformCallback((event) => got.push([id, event.id, event.payload.n]), false);
      vm.runInContext(listenText.replace('"0"', '"' + id + '"').replace('HANDLER', String(handler)), runs);
    }
    vm.runInContext(fs.readFileSync(bundlePath + '.deliver-runs', 'utf8'), runs);
    assert.deepStrictEqual(got, [[3, 3, 2], [0, 0, 2], [1, 1, 2], [2, 2, 2]]);
  }

  // Listens made in one task travel as one listen call, before any later command; each promise
  // settles with its own answer. One alone travels as itself, and a batch that cannot be
  // written as JSON goes out one by one, so that only the unwritable listen fails.
  {
    const sent = [];
    const listens = makePage((url, init) => {
      const command = decodeURIComponent(url.slice(url.lastIndexOf('/') + 1));
      const body = JSON.parse(init.body);
      sent.push([command, body]);
      if (command !== 'plugin:event|listen') return reply(JSON.stringify(command), true, 'application/json');
      if (!body.listeners) return reply(JSON.stringify(body.handler === 66 ? 'refused' : 40), body.handler !== 66, 'application/json');
      return reply(JSON.stringify(body.listeners.map((l, i) => (l.handler === 66 ? { error: 'refused ' + i } : { id: 50 + i }))), true,
                   'application/json');
    });
    vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), listens);
    const L = listens.__BRIDGE_INTERNALS__;
    const settled = (p) => p.then((v) => ['ok', v], (e) => ['failed', e]);
    const listen = (handler, target) => settled(L.invoke('plugin:event|listen', { event: 'e', target: target || { kind: 'Any' }, handler }));
    const batch = [listen(1), listen(66), listen(3)];
    const after = settled(L.invoke('other'));
    assert.deepStrictEqual(await Promise.all([...batch, after]), [['ok', 50], ['failed', 'refused 1'], ['ok', 52], ['ok', 'other']]);
    assert.deepStrictEqual(sent.map(([command, body]) => [command, body.listeners ? body.listeners.map((l) => l.handler) : body.handler]),
                           [['plugin:event|listen', [1, 66, 3]], ['other', undefined]]);
    sent.length = 0;
    assert.deepStrictEqual(await listen(8), ['ok', 40]);
    assert.deepStrictEqual(sent.map(([, body]) => body), [{ event: 'e', target: { kind: 'Any' }, handler: 8 }]);
    sent.length = 0;
    const unwritable = vm.runInContext('({ kind: 1n })', listens);
    const mixed = await Promise.all([listen(4), listen(5, unwritable), listen(6)]);
    assert.deepStrictEqual([mixed[0], mixed[2]], [['ok', 40], ['ok', 40]]);
    assert.strictEqual(mixed[1][0], 'failed');
    assert.strictEqual(mixed[1][1].name, 'TypeError');
    assert.deepStrictEqual(sent.map(([, body]) => body.handler), [4, 6]);
    assert.deepStrictEqual(Array.from(L.callbacks.keys()), []);
  }

  // A random source that repeats itself: an id in use is not handed out again, so each answer
  // runs its own call's callback and a listener registered before stays.
  const repeating = makePage((url) => reply(JSON.stringify(url.slice(url.lastIndexOf('/') + 1)), true, 'application/json'));
  repeating.crypto = { getRandomValues: (values) => values.fill(7) };
  vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), repeating);
  const R = repeating.__BRIDGE_INTERNALS__;
  const heard = [];
  const kept = R.transformCallback((value) => heard.push(value), false);
  assert.deepStrictEqual(await Promise.all([R.invoke('one'), R.invoke('two'), R.invoke('three')]), ['one', 'two', 'three']);
  assert.deepStrictEqual(Array.from(R.callbacks.keys()), [kept]);
  R.runCallback(kept, 'still here');
  assert.deepStrictEqual(heard, ['still here']);

  console.log('1 passed, 0 failed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
