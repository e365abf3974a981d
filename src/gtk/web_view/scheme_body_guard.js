// Requests to the host's schemes carry their body as plain bytes: Blob, File and FormData
// bodies are read here, in the page, and re-sent as an ArrayBuffer. Only requests that went
// through this conversion are marked with the token; the host never reads an unmarked body,
// whoever sent it, since opening a Blob-backed body crashes the engine in the host.
// The token must stay out of page code's reach: every built-in used after it exists is
// captured now, before any page script runs, and called through the captured Reflect.apply;
// the headers and options handed to the engine are records without a prototype, which it
// reads without running page code (it would iterate a Headers object or an array through
// methods the page can replace), and every page value is turned into text before the token
// joins them. Strict, so that page code running inside a call (a getter, a toString) cannot
// climb to these functions through `caller` and read their arguments.
// What a value is comes from the captured natives' own brand checks, which hold for objects
// of every realm (a Blob of the parent frame handed to this frame's fetch) and cannot be
// redefined: never `instanceof`, which sees one realm only and which page code can bend with
// Symbol.hasInstance, nor a toString tag, which page code can set on any object.
(function () {
  'use strict';
  const token = '__BODY_TOKEN__';
  const tokenHeader = '__BODY_HEADER__';
  const schemes = __SCHEMES__;
  __CAPTURED_NATIVES__
  const getPrototypeOf = Object.getPrototypeOf;
  const indexOf = Array.prototype.indexOf;
  const OrigRequest = window.Request;
  const OrigResponse = window.Response;
  const OrigURL = window.URL;
  const OrigBlob = window.Blob;
  const OrigFormData = window.FormData;
  const urlProtocol = Object.getOwnPropertyDescriptor(OrigURL.prototype, 'protocol').get;
  const requestUrl = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'url').get;
  const requestMethod = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'method').get;
  const requestHeaders = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'headers').get;
  const requestSignal = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'signal').get;
  const blobType = Object.getOwnPropertyDescriptor(OrigBlob.prototype, 'type').get;
  const blobBytes = OrigBlob.prototype.arrayBuffer;
  const requestBytes = OrigRequest.prototype.arrayBuffer;
  const xhrOpen = XMLHttpRequest.prototype.open;
  const xhrSend = XMLHttpRequest.prototype.send;
  const xhrSetHeader = XMLHttpRequest.prototype.setRequestHeader;
  const formDataHas = OrigFormData.prototype.has;
  const blobSize = Object.getOwnPropertyDescriptor(OrigBlob.prototype, 'size').get;
  const searchParamsHas = URLSearchParams.prototype.has;
  const ownUrls = new WeakMap();
  const weakGet = WeakMap.prototype.get;
  const weakSet = WeakMap.prototype.set;
  const baseUri = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;

  const startsWith = String.prototype.startsWith;
  const stringSlice = String.prototype.slice;
  const schemePrefixes = [];
  for (let i = 0; i < schemes.length; i++) schemePrefixes[i] = schemes[i] + ':';
  const PromiseNative = Promise;
  const promiseReject = Promise.reject;
  const TypeErrorNative = TypeError;

  // Whether `native`, called on `value`, accepts it as its own kind.
  function branded(native, value, args) {
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return false;
    try {
      apply(native, value, args);
      return true;
    } catch (e) {
      return false;
    }
  }
  const isBlob = (value) => branded(blobSize, value, []);  // File too
  const isFormData = (value) => branded(formDataHas, value, ['']);
  const isRequest = (value) => branded(requestUrl, value, []);
  const isHeaders = (value) => branded(headersGet, value, ['a']);
  const isBuffer = (value) => branded(bufferLength, value, []);
  const isSearchParams = (value) => branded(searchParamsHas, value, ['']);
  // A body the engine takes as it is without opening anything in the host or running page code.
  const isPlain = (body) =>
    body === undefined || body === null || typeof body === 'string' || isView(body) || isBuffer(body) || isSearchParams(body);

  function isOwn(url) {
    // A string that starts with one of the schemes is an absolute URL of that scheme: no parse.
    if (typeof url === 'string') {
      for (let i = 0; i < schemePrefixes.length; i++) if (apply(startsWith, url, [schemePrefixes[i]])) return true;
    }
    try {
      const parsed = new OrigURL(toText(url), apply(baseUri, document, []));
      const protocol = apply(urlProtocol, parsed, []);
      return apply(indexOf, schemes, [apply(stringSlice, protocol, [0, -1])]) !== -1;
    } catch (e) {
      return false;
    }
  }

  // Header name (any case) to its value, as a record without a prototype. A later name that
  // differs only in case replaces the earlier one.
  function headerRecord(given) {
    const record = create(null);
    const names = create(null);  // lower-case name -> the name as it is in `record`
    const put = (value, name) => {
      const text = toText(name);
      const lower = apply(stringToLower, text, []);
      if (names[lower] !== undefined) delete record[names[lower]];
      names[lower] = text;
      record[text] = toText(value);
    };
    const built = { record, put };
    if (!given) return built;
    if (isHeaders(given)) {
      apply(headersForEach, given, [put]);
    } else if (isArray(given)) {
      for (let i = 0; i < given.length; i++) put(given[i][1], given[i][0]);
    } else {
      const keys = ownKeys(given);
      for (let i = 0; i < keys.length; i++) if (typeof keys[i] === 'string') put(given[keys[i]], keys[i]);
    }
    return built;
  }

  function hasHeader(record, name) {
    const keys = ownKeys(record);
    for (let i = 0; i < keys.length; i++) if (apply(stringToLower, keys[i], []) === apply(stringToLower, name, [])) return true;
    return false;
  }

  async function plainBody(body, headers) {
    if (isBlob(body)) {
      const type = apply(blobType, body, []);
      if (type && !hasHeader(headers.record, 'Content-Type')) headers.put(type, 'Content-Type');
      return apply(blobBytes, body, []);
    }
    if (isFormData(body)) {
      const response = new OrigResponse(body);
      headers.put(apply(headersGet, apply(responseHeaders, response, []), ['Content-Type']), 'Content-Type');
      return apply(responseBytes, response, []);
    }
    // Anything else the engine would turn into text itself: done here, before the token exists
    // in the request.
    return isPlain(body) ? body : toText(body);
  }

  // Everything the engine is handed, marked with the token. Each page value is read and turned
  // into text first; the token goes in last.
  function send(url, method, headers, body, signal, options) {
    const sent = create(null);
    const href = toText(url);
    sent.method = method ? toText(method) : 'GET';
    const mode = options.mode;
    const credentials = options.credentials;
    const cache = options.cache;
    const redirect = options.redirect;
    if (mode !== undefined) sent.mode = toText(mode);
    if (credentials !== undefined) sent.credentials = toText(credentials);
    if (cache !== undefined) sent.cache = toText(cache);
    if (redirect !== undefined) sent.redirect = toText(redirect);
    if (signal !== undefined) sent.signal = signal;
    // Checked again here, whatever path led to this send: nothing the token vouches for can
    // be Blob-backed.
    if (!isPlain(body)) return apply(promiseReject, PromiseNative, [new TypeErrorNative('request body is not plain bytes')]);
    if (body !== undefined && body !== null) sent.body = body;
    headers.put(token, tokenHeader);
    sent.headers = headers.record;
    return apply(fetchNative, window, [href, sent]);
  }

  async function fetchRequest(input, options) {
    const url = apply(requestUrl, input, []);
    const inputMethod = apply(requestMethod, input, []);
    const method = options.method || inputMethod;
    const headers = headerRecord(options.headers || apply(requestHeaders, input, []));
    let body = options.body;
    let signal = options.signal;
    if (body === undefined && inputMethod !== 'GET' && inputMethod !== 'HEAD') body = await apply(requestBytes, input, []);
    if (signal === undefined) signal = apply(requestSignal, input, []);
    body = await plainBody(body, headers);
    return send(url, method, headers, body, signal, options);
  }

  async function fetchBlobBody(url, options, headers, given) {
    const body = await plainBody(given, headers);
    return send(url, options.method, headers, body, options.signal, options);
  }

  // A string or byte body (the bridge's own calls) is sent at once; only a Request, a Blob or
  // a FormData needs reading first.
  function ownFetch(input, init) {
    try {
      const options = init || {};
      if (isRequest(input)) return fetchRequest(input, options);
      const headers = headerRecord(options.headers);
      const body = options.body;
      if (!isPlain(body)) return fetchBlobBody(input, options, headers, body);
      return send(input, options.method, headers, body, options.signal, options);
    } catch (e) {
      return apply(promiseReject, PromiseNative, [e]);
    }
  }

  window.fetch = function fetch(input, init) {
    const url = typeof input !== 'string' && isRequest(input) ? apply(requestUrl, input, []) : input;
    if (!isOwn(url)) return apply(fetchNative, this, arguments);
    return ownFetch(input, init);
  };

  XMLHttpRequest.prototype.open = function open(method, url) {
    apply(weakSet, ownUrls, [this, isOwn(url)]);
    return apply(xhrOpen, this, arguments);
  };
  XMLHttpRequest.prototype.send = function send(body) {
    // A synchronous send cannot wait for a Blob to be read: such a body goes unmarked, and so
    // does any other that is not plain text or bytes (a document, an object with a toString).
    if (apply(weakGet, ownUrls, [this]) && isPlain(body)) {
      apply(xhrSetHeader, this, [tokenHeader, token]);
    }
    return apply(xhrSend, this, arguments);
  };
})();
