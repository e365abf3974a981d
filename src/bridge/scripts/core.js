// SPDX-License-Identifier: MIT
// Page callbacks, custom-scheme URLs and `invoke`.
(function () {
  const internals = window.__BRIDGE_INTERNALS__;
  const schemeAsSubdomain = __TEMPLATE_scheme_as_subdomain__;
  const webScheme = __TEMPLATE_web_scheme__;
  const callbacks = new Map();

  // Random ids, drawn from the engine's generator a batch at a time rather than with one
  // native call for each id.
  const randomIds = new Uint32Array(256);
  let nextRandomId = randomIds.length;

  // An id still in use is never handed out again: two live callbacks under one id would run one
  // call's answer in the other. A burst of 1,000 calls holds 2,000 ids, and about one such burst
  // in 2,000 would draw an id twice.
  function newCallbackId() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds);
      nextRandomId = 0;
    }
    let id = randomIds[nextRandomId++];
    while (callbacks.has(id)) {
      id = (id + 1) >>> 0;
    }
    return id;
  }

  function convertFileSrc(filePath, protocol) {
    const scheme = protocol === undefined ? 'asset' : protocol;
    const path = encodeURIComponent(filePath);
    return schemeAsSubdomain ? webScheme + '://' + scheme + '.localhost/' + path : scheme + '://localhost/' + path;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function transformCallback(callback, once) {
    const id = newCallbackId();
    callbacks.set(id, function (data) {
      if (once) {
        unregisterCallback(id);
      }
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        'Callback id ' + id + ' was not found. This can happen when the page was reloaded while the host ' +
          'was still running an asynchronous operation.'
      );
    }
  }

  const waiting = [];
  let waitTimer = null;

  function whenIpcReady(action) {
    if (internals.ipc) {
      action();
      return;
    }
    waiting.push(action);
    if (waitTimer === null) {
      waitTimer = setInterval(function () {
        if (!internals.ipc) {
          return;
        }
        clearInterval(waitTimer);
        waitTimer = null;
        for (const queued of waiting.splice(0)) {
          queued();
        }
      }, 50);
    }
  }

  // Listeners registered within one task (a page that sets up its listeners in a loop) go to
  // the host as one listen message, which answers each of them; a single one goes alone, as any
  // command does. Any other command flushes those waiting first, so the host still receives
  // every message in the order the page made its calls.
  const listenCommand = 'plugin:event|listen';
  const maxListenBatch = 256;
  // A microtask, with built-ins taken before the page's own scripts run.
  const apply = Reflect.apply;
  const promiseThen = Promise.prototype.then;
  const resolved = Promise.resolve();
  const schedule = function (task) {
    apply(promiseThen, resolved, [task]);
  };
  let pendingListens = [];

  function flushListens() {
    const batch = pendingListens;
    if (batch.length === 0) {
      return;
    }
    pendingListens = [];
    for (let start = 0; start < batch.length; start += maxListenBatch) {
      sendListens(batch.slice(start, start + maxListenBatch));
    }
  }

  function sendListens(batch) {
    if (batch.length === 1) {
      send(listenCommand, batch[0].args, undefined, batch[0].resolve, batch[0].reject);
      return;
    }
    const listeners = [];
    for (let i = 0; i < batch.length; i++) {
      listeners.push(batch[i].args);
    }
    const each = function (results) {
      for (let i = 0; i < batch.length; i++) {
        const result = results[i];
        if (result && 'id' in result) {
          batch[i].resolve(result.id);
        } else {
          batch[i].reject(result ? result.error : undefined);
        }
      }
    };
    const all = function (failure) {
      for (let i = 0; i < batch.length; i++) {
        batch[i].reject(failure);
      }
    };
    // A registration that cannot be sent (its target cannot be written as JSON) fails alone:
    // the batch is then sent one by one.
    send(listenCommand, { listeners: listeners }, undefined, each, all, function () {
      for (let i = 0; i < batch.length; i++) {
        send(listenCommand, batch[i].args, undefined, batch[i].resolve, batch[i].reject);
      }
    });
  }

  function send(cmd, args, options, resolve, reject, unsendable) {
    let errorId = 0;
    const callbackId = transformCallback(function (response) {
      resolve(response);
      unregisterCallback(errorId);
    }, true);
    errorId = transformCallback(function (failure) {
      reject(failure);
      unregisterCallback(callbackId);
    }, true);
    whenIpcReady(function () {
      // A message that cannot be sent (its payload cannot be written as JSON) fails this call
      // alone; calls queued after it still go out.
      try {
        internals.ipc({ cmd: cmd, callback: callbackId, error: errorId, payload: args, options: options });
      } catch (reason) {
        if (unsendable) {
          unregisterCallback(callbackId);
          unregisterCallback(errorId);
          unsendable();
          return;
        }
        runCallback(errorId, reason);
      }
    });
  }

  function invoke(cmd, payload, options) {
    const args = payload === undefined ? {} : payload;
    if (cmd === listenCommand && options === undefined) {
      return new Promise(function (resolve, reject) {
        pendingListens.push({ args: args, resolve: resolve, reject: reject });
        if (pendingListens.length === 1) {
          schedule(flushListens);
        }
      });
    }
    flushListens();
    return new Promise(function (resolve, reject) {
      send(cmd, args, options, resolve, reject);
    });
  }

  const members = {
    convertFileSrc: convertFileSrc,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    runCallback: runCallback,
    callbacks: callbacks,
    invoke: invoke,
  };
  for (const name of Object.keys(members)) {
    Object.defineProperty(internals, name, { value: members[name], writable: false });
  }
})();
