// Requests to the host's schemes carry their body as plain bytes: Blob, File and FormData
// bodies are read here, in the page, and re-sent as an ArrayBuffer. Only requests that went
// through this conversion are marked with the token; the host never reads an unmarked body.
// The token must stay out of page code's reach: every built-in used after it exists is
// captured now, before any page script runs, and called through the captured Reflect.apply;
// the headers and options handed to the engine are records without a prototype, which it
// reads without running page code (it would iterate a Headers object or an array through
// methods the page can replace).
(function () {
  const token = '__BODY_TOKEN__';
  const tokenHeader = '__BODY_HEADER__';
  const schemes = __SCHEMES__;
  const apply = Reflect.apply;
  const ownKeys = Reflect.ownKeys;
  const getPrototypeOf = Object.getPrototypeOf;
  const create = Object.create;
  const toText = String;
  const toLower = String.prototype.toLowerCase;
  const indexOf = Array.prototype.indexOf;
  const isArray = Array.isArray;
  const origFetch = window.fetch;
  const OrigRequest = window.Request;
  const OrigHeaders = window.Headers;
  const OrigResponse = window.Response;
  const OrigURL = window.URL;
  const OrigBlob = window.Blob;
  const OrigFormData = window.FormData;
  const headersForEach = OrigHeaders.prototype.forEach;
  const headersGet = OrigHeaders.prototype.get;
  const urlProtocol = Object.getOwnPropertyDescriptor(OrigURL.prototype, 'protocol').get;
  const requestUrl = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'url').get;
  const requestMethod = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'method').get;
  const requestHeaders = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'headers').get;
  const requestSignal = Object.getOwnPropertyDescriptor(OrigRequest.prototype, 'signal').get;
  const responseHeaders = Object.getOwnPropertyDescriptor(OrigResponse.prototype, 'headers').get;
  const blobType = Object.getOwnPropertyDescriptor(OrigBlob.prototype, 'type').get;
  const blobBytes = OrigBlob.prototype.arrayBuffer;
  const requestBytes = OrigRequest.prototype.arrayBuffer;
  const responseBytes = OrigResponse.prototype.arrayBuffer;
  const xhrOpen = XMLHttpRequest.prototype.open;
  const xhrSend = XMLHttpRequest.prototype.send;
  const xhrSetHeader = XMLHttpRequest.prototype.setRequestHeader;
  const ownUrls = new WeakMap();
  const weakGet = WeakMap.prototype.get;
  const weakSet = WeakMap.prototype.set;
  const baseUri = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;

  const startsWith = String.prototype.startsWith;
  const schemePrefixes = [];
  for (let i = 0; i < schemes.length; i++) schemePrefixes[i] = schemes[i] + ':';
  const PromiseNative = Promise;
  const promiseReject = Promise.reject;

  function isOwn(url) {
    // A string that starts with one of the schemes is an absolute URL of that scheme: no parse.
    if (typeof url === 'string') {
      for (let i = 0; i < schemePrefixes.length; i++) if (apply(startsWith, url, [schemePrefixes[i]])) return true;
    }
    try {
      const parsed = new OrigURL(toText(url), apply(baseUri, document, []));
      const protocol = apply(urlProtocol, parsed, []);
      return apply(indexOf, schemes, [protocol.slice(0, -1)]) !== -1;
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
      const lower = apply(toLower, text, []);
      if (names[lower] !== undefined) delete record[names[lower]];
      names[lower] = text;
      record[text] = toText(value);
    };
    const built = { record, put };
    if (!given) return built;
    if (given instanceof OrigHeaders) {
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
    for (let i = 0; i < keys.length; i++) if (apply(toLower, keys[i], []) === apply(toLower, name, [])) return true;
    return false;
  }

  async function plainBody(body, headers) {
    if (body instanceof OrigBlob) {
      const type = apply(blobType, body, []);
      if (type && !hasHeader(headers.record, 'Content-Type')) headers.put(type, 'Content-Type');
      return apply(blobBytes, body, []);
    }
    if (body instanceof OrigFormData) {
      const response = new OrigResponse(body);
      headers.put(apply(headersGet, apply(responseHeaders, response, []), ['Content-Type']), 'Content-Type');
      return apply(responseBytes, response, []);
    }
    return body;
  }

  // Everything the engine is handed, marked with the token.
  function send(url, method, headers, body, signal, options) {
    headers.record[tokenHeader] = token;
    const sent = create(null);
    sent.method = method || 'GET';
    sent.headers = headers.record;
    if (signal !== undefined) sent.signal = signal;
    if (options.mode !== undefined) sent.mode = options.mode;
    if (options.credentials !== undefined) sent.credentials = options.credentials;
    if (options.cache !== undefined) sent.cache = options.cache;
    if (options.redirect !== undefined) sent.redirect = options.redirect;
    if (body !== undefined && body !== null) sent.body = body;
    return apply(origFetch, window, [toText(url), sent]);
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
      if (input instanceof OrigRequest) return fetchRequest(input, options);
      const headers = headerRecord(options.headers);
      const body = options.body;
      if (body instanceof OrigBlob || body instanceof OrigFormData) return fetchBlobBody(input, options, headers, body);
      return send(input, options.method, headers, body, options.signal, options);
    } catch (e) {
      return apply(promiseReject, PromiseNative, [e]);
    }
  }

  window.fetch = function fetch(input, init) {
    const url = input instanceof OrigRequest ? apply(requestUrl, input, []) : input;
    if (!isOwn(url)) return apply(origFetch, this, arguments);
    return ownFetch(input, init);
  };

  XMLHttpRequest.prototype.open = function open(method, url) {
    apply(weakSet, ownUrls, [this, isOwn(url)]);
    return apply(xhrOpen, this, arguments);
  };
  XMLHttpRequest.prototype.send = function send(body) {
    // A synchronous send cannot wait for a Blob to be read: such a body goes unmarked.
    if (apply(weakGet, ownUrls, [this]) && !(body instanceof OrigBlob) && !(body instanceof OrigFormData)) {
      apply(xhrSetHeader, this, [tokenHeader, token]);
    }
    return apply(xhrSend, this, arguments);
  };
})();
