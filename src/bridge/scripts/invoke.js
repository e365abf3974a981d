// SPDX-License-Identifier: MIT
// The page-side send: a POST on the bridge scheme, or a message on the web view's channel once
// the scheme has failed for this page. The key stays inside this closure: every built-in that
// touches it is captured here, before the page's own scripts run, and is called through the
// captured Reflect.apply; the objects that carry it have no prototype, and no page value is ever
// serialised beside it, so page code that later replaces a built-in, adds a getter to
// Object.prototype or redefines a constructor's Symbol.hasInstance never sees it. Kinds are told
// by the engine's own brand checks, never by `instanceof`; only the page's own values are
// looked at, and only while the key is in none of them.
(function () {
  // Null when the host hands the key to this document after it has committed; commands wait
  // for it.
  let invokeKey = __TEMPLATE_invoke_key__;
  const waiting = [];
  __TEMPLATE_captured_natives__
  const fromEntries = Object.fromEntries;
  const assign = Object.assign;
  const stringify = JSON.stringify;
  const stringIndexOf = String.prototype.indexOf;
  const stringSlice = String.prototype.slice;
  const responseJson = Response.prototype.json;
  const responseText = Response.prototype.text;
  const responseBody = Object.getOwnPropertyDescriptor(Response.prototype, 'body').get;
  const getReader = window.ReadableStream && ReadableStream.prototype.getReader;
  const readerRead = window.ReadableStreamDefaultReader && ReadableStreamDefaultReader.prototype.read;
  const uint8Set = Uint8Array.prototype.set;
  const typedLength = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), 'length').get;
  const typedBuffer = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), 'buffer').get;
  const bufferSlice = ArrayBuffer.prototype.slice;
  const PromiseNative = Promise;
  const toNumber = Number;
  const isSafeInteger = Number.isSafeInteger;
  const promiseThen = Promise.prototype.then;
  const Uint8ArrayNative = Uint8Array;
  const uint8From = Uint8Array.from;
  const arrayFrom = Array.from;
  const arraySplice = Array.prototype.splice;
  const mapEntries = Map.prototype.entries;
  const mapSize = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;
  const typedTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Uint8Array.prototype), Symbol.toStringTag).get;
  const warn = console.warn;
  const consoleObject = console;
  let customProtocolIpcFailed = false;
  // The message channel as it was when this script ran (absent on engines without one): the
  // host's channel script runs first, and what the page puts in its place later is never used.
  const TypeErrorNative = TypeError;
  const channel = window.ipc;
  const channelPostNative = channel ? channel.postMessage : undefined;
  const channelPost = (text) => {
    if (typeof channelPostNative !== 'function') throw new TypeErrorNative('the message channel is not available');
    apply(channelPostNative, channel, [text]);
  };

  // Whether `native`, called on `value`, accepts it as its own kind.
  function branded(native, value, args) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return false;
    try {
      apply(native, value, args || []);
      return true;
    } catch (e) {
      return false;
    }
  }
  const isMap = (value) => branded(mapSize, value);
  const isBuffer = (value) => branded(bufferLength, value);
  const isUint8Array = (value) => isView(value) && apply(typedTag, value, []) === 'Uint8Array';
  const isHeaders = (value) => branded(headersGet, value, ['a']);
  // A plain object or array of this page is neither a Map nor a buffer, and telling so by a
  // failed brand check costs an exception each: most values are told by their prototype.
  const getPrototypeOf = Object.getPrototypeOf;
  const objectPrototype = Object.prototype;
  const arrayPrototype = Array.prototype;
  const isPlain = (value) => {
    const proto = getPrototypeOf(value);
    return proto === objectPrototype || proto === arrayPrototype || proto === null;
  };

  function isBytes(value) {
    if (value === null || typeof value !== 'object') return false;
    return isArray(value) || isView(value) || (!isPlain(value) && isBuffer(value));
  }

  function toJsonText(value) {
    return stringify(value, function (_key, item) {
      if (item === null || typeof item !== 'object') {
        return item;
      }
      if (isPlain(item)) {
        return typeof item.__BRIDGE_TO_IPC_KEY__ === 'function' ? item.__BRIDGE_TO_IPC_KEY__() : item;
      }
      if (isMap(item)) {
        return fromEntries(apply(mapEntries, item, []));
      }
      if (isUint8Array(item)) {
        return arrayFrom(item);
      }
      if (isBuffer(item)) {
        return arrayFrom(new Uint8ArrayNative(item));
      }
      if (typeof item.__BRIDGE_TO_IPC_KEY__ === 'function') {
        return item.__BRIDGE_TO_IPC_KEY__();
      }
      return item;
    });
  }

  function encode(value) {
    if (isBytes(value)) {
      // A plain array of numbers goes out as those bytes rather than as its text form.
      const data = isArray(value) ? apply(uint8From, Uint8ArrayNative, [value]) : value;
      return { contentType: 'application/octet-stream', data: data };
    }
    return { contentType: 'application/json', data: toJsonText(value) };
  }

  // Bodies of this size and more are read piece by piece into one buffer of the announced
  // length. The engine's own arrayBuffer() gathers the pieces and joins them at the end, which
  // for tens of MiB costs about a third more time; below this size its per-piece promises cost
  // more than the join saves.
  const readIntoThreshold = 8 << 20;

  // The body as an ArrayBuffer, read into `length` bytes; a body that proves longer grows the
  // buffer and one that proves shorter is cut to what came, so the length only sizes the buffer.
  function readBytesInto(response, length) {
    const reader = apply(getReader, apply(responseBody, response, []), []);
    let out = new Uint8ArrayNative(length);
    let at = 0;
    return new PromiseNative(function (resolve, reject) {
      const onPiece = function (step) {
        if (step.done) {
          const buffer = apply(typedBuffer, out, []);
          resolve(at === apply(typedLength, out, []) ? buffer : apply(bufferSlice, buffer, [0, at]));
          return;
        }
        const piece = step.value;
        const size = apply(typedLength, piece, []);
        if (at + size > apply(typedLength, out, [])) {
          const grown = new Uint8ArrayNative((at + size) * 2);
          apply(uint8Set, grown, [out]);
          out = grown;
        }
        apply(uint8Set, out, [piece, at]);
        at += size;
        apply(promiseThen, apply(readerRead, reader, []), [onPiece, reject]);
      };
      apply(promiseThen, apply(readerRead, reader, []), [onPiece, reject]);
    });
  }

  function readBytes(response, headers) {
    const length = toNumber(apply(headersGet, headers, ['content-length']));
    if (!getReader || !readerRead || !isSafeInteger(length) || length < readIntoThreshold || length > 0x7fffffff) {
      return apply(responseBytes, response, []);
    }
    return readBytesInto(response, length);
  }

  function readBody(response) {
    const headers = apply(responseHeaders, response, []);
    const callbackOk = apply(headersGet, headers, ['Bridge-Response']) === 'ok';
    const contentTypeText = toText(apply(headersGet, headers, ['content-type']) || '');
    const comma = apply(stringIndexOf, contentTypeText, [',']);
    const contentType = comma === -1 ? contentTypeText : apply(stringSlice, contentTypeText, [0, comma]);
    let body;
    if (contentType === 'application/json') {
      body = apply(responseJson, response, []);
    } else if (contentType === 'text/plain') {
      body = apply(responseText, response, []);
    } else {
      body = readBytes(response, headers);
    }
    return apply(promiseThen, body, [function (value) {
      return { ok: callbackOk, value: value };
    }]);
  }

  // The caller's option headers as a record without a prototype; the engine reads such a
  // record without running any page code, which it would not for a Headers object or an array.
  // `put` adds a header, replacing one whose name differs only in case.
  function headerRecord(given) {
    const record = create(null);
    if (!given) {
      // Most calls carry no headers of their own, and the bridge's names differ from each other:
      // nothing to replace, so no index of lower-case names (about 4 microseconds a call here).
      return { record, put: (value, name) => { record[name] = toText(value); } };
    }
    const names = create(null);  // lower-case name -> the name as it is in `record`
    const put = (value, name) => {
      const lower = apply(stringToLower, toText(name), []);
      if (names[lower] !== undefined) delete record[names[lower]];
      names[lower] = toText(name);
      record[toText(name)] = toText(value);
    };
    if (isHeaders(given)) {
      apply(headersForEach, given, [put]);
    } else if (isArray(given)) {
      for (let i = 0; i < given.length; i++) put(given[i][1], given[i][0]);
    } else {
      const keys = ownKeys(given);
      for (let i = 0; i < keys.length; i++) if (typeof keys[i] === 'string') put(given[keys[i]], keys[i]);
    }
    return { record, put };
  }

  // `,"name":` and the value's JSON text, or nothing for a value JSON leaves out.
  function jsonField(name, value) {
    const text = toJsonText(value);
    return text === undefined ? '' : ',"' + name + '":' + text;
  }

  // The message's text is put together from the text of each part: the page's values are
  // serialised on their own, so whatever of the page runs meanwhile (its toJSON, its getters)
  // holds nothing that holds the key, which is only ever a string added to a string.
  function sendOverMessageChannel(message) {
    // Into a record without a prototype: a setter-less accessor that page code put on
    // Object.prototype under one of the caller's option names would make the copy throw.
    const options = assign(create(null), message.options, { customProtocolIpcBlocked: customProtocolIpcFailed });
    const text = '{"__BRIDGE_INVOKE_KEY__":' + stringify(toText(invokeKey)) + jsonField('cmd', message.cmd) +
                 jsonField('callback', message.callback) + jsonField('error', message.error) +
                 jsonField('options', options) + jsonField('payload', message.payload) + '}';
    channelPost(text);
  }

  function sendIpcMessage(message) {
    if (invokeKey === null) {
      waiting[waiting.length] = message;
      return;
    }
    if (customProtocolIpcFailed) {
      sendOverMessageChannel(message);
      return;
    }
    const encoded = encode(message.payload);
    const headers = headerRecord(message.options && message.options.headers);
    headers.put(encoded.contentType, 'Content-Type');
    headers.put(message.callback, 'Bridge-Callback');
    headers.put(message.error, 'Bridge-Error');
    headers.put(invokeKey, 'Bridge-Invoke-Key');
    const url = window.__BRIDGE_INTERNALS__.convertFileSrc(message.cmd, 'ipc');
    const init = create(null);
    init.method = 'POST';
    init.body = encoded.data;
    init.headers = headers.record;
    const sent = apply(fetchNative, window, [url, init]);
    const read = apply(promiseThen, sent, [readBody]);
    apply(promiseThen, read, [
      function (reply) {
        // Runs outside the failure path, so a throwing page callback never causes a resend.
        window.__BRIDGE_INTERNALS__.runCallback(reply.ok ? message.callback : message.error, reply.value);
      },
      function (reason) {
        apply(warn, consoleObject, [
          'The bridge custom-protocol transport failed; falling back to the message channel for this page.',
          reason
        ]);
        customProtocolIpcFailed = true;
        sendOverMessageChannel(message);
      }
    ]);
  }

  if (invokeKey === null) {
    Object.defineProperty(window, '__QUILLBOX_INVOKE_KEY__', {
      value: function (given) {
        if (invokeKey !== null) return;
        invokeKey = toText(given);
        // Each queued call stands on its own: one that cannot be sent (a payload that cannot be
        // written as JSON, such as a BigInt or a cycle) fails alone, and the calls after it
        // still go out, in order.
        const queued = apply(arraySplice, waiting, [0, waiting.length]);
        for (let i = 0; i < queued.length; i++) {
          try {
            sendIpcMessage(queued[i]);
          } catch (reason) {
            window.__BRIDGE_INTERNALS__.runCallback(queued[i].error, reason);
          }
        }
      }
    });
  }

  Object.defineProperty(window.__BRIDGE_INTERNALS__, 'postMessage', { value: sendIpcMessage, writable: false });
})();
