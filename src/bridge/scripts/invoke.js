// SPDX-License-Identifier: MIT
// The page-side send: a POST on the bridge scheme, or a message on the web view's channel once
// the scheme has failed for this page. The key stays inside this closure.
(function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  let customProtocolIpcFailed = false;

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value) || Array.isArray(value);
  }

  function toJsonText(value) {
    return JSON.stringify(value, function (_key, item) {
      if (item instanceof Map) {
        return Object.fromEntries(item.entries());
      }
      if (item instanceof Uint8Array) {
        return Array.from(item);
      }
      if (item instanceof ArrayBuffer) {
        return Array.from(new Uint8Array(item));
      }
      if (item !== null && typeof item === 'object' && typeof item.__BRIDGE_TO_IPC_KEY__ === 'function') {
        return item.__BRIDGE_TO_IPC_KEY__();
      }
      return item;
    });
  }

  function encode(value) {
    if (isBytes(value)) {
      // A plain array of numbers goes out as those bytes rather than as its text form.
      const data = Array.isArray(value) ? Uint8Array.from(value) : value;
      return { contentType: 'application/octet-stream', data: data };
    }
    return { contentType: 'application/json', data: toJsonText(value) };
  }

  function readBody(response) {
    const callbackOk = response.headers.get('Bridge-Response') === 'ok';
    const contentType = (response.headers.get('content-type') || '').split(',')[0];
    let body;
    if (contentType === 'application/json') {
      body = response.json();
    } else if (contentType === 'text/plain') {
      body = response.text();
    } else {
      body = response.arrayBuffer();
    }
    return body.then(function (value) {
      return { ok: callbackOk, value: value };
    });
  }

  function sendOverMessageChannel(message) {
    const options = Object.assign({}, message.options, { customProtocolIpcBlocked: customProtocolIpcFailed });
    const text = toJsonText({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options: options,
      payload: message.payload,
      __BRIDGE_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(text);
  }

  function sendIpcMessage(message) {
    if (customProtocolIpcFailed) {
      sendOverMessageChannel(message);
      return;
    }
    const encoded = encode(message.payload);
    const headers = new Headers((message.options && message.options.headers) || {});
    headers.set('Content-Type', encoded.contentType);
    headers.set('Bridge-Callback', String(message.callback));
    headers.set('Bridge-Error', String(message.error));
    headers.set('Bridge-Invoke-Key', invokeKey);
    const url = window.__BRIDGE_INTERNALS__.convertFileSrc(message.cmd, 'ipc');
    fetch(url, { method: 'POST', body: encoded.data, headers: headers })
      .then(readBody)
      .then(
        function (reply) {
          // Runs outside the failure path, so a throwing page callback never causes a resend.
          window.__BRIDGE_INTERNALS__.runCallback(reply.ok ? message.callback : message.error, reply.value);
        },
        function (reason) {
          console.warn(
            'The bridge custom-protocol transport failed; falling back to the message channel for this page.',
            reason
          );
          customProtocolIpcFailed = true;
          sendOverMessageChannel(message);
        }
      );
  }

  void osName;
  void fetchChannelDataCommand;
  Object.defineProperty(window.__BRIDGE_INTERNALS__, 'postMessage', { value: sendIpcMessage, writable: false });
})();
