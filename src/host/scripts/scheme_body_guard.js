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

  function isOwn(url) {
    try {
      const parsed = new OrigURL(toText(url), apply(baseUri, document, []));
      const protocol = apply(urlProtocol, parsed, []);
      return apply(indexOf, schemes, [protocol.slice(0, -1)]) !== -1;
    } catch (e) {
      return false;
    }
  }

  // Header name (any case) to its value, as a record without a prototype.
  function headerRecord(given) {
    const record = create(null);
    const put = (value, name) => {
      const text = toText(name);
      const keys = ownKeys(record);
      for (let i = 0; i < keys.length; i++) {
        if (apply(toLower, keys[i], []) === apply(toLower, text, [])) delete record[keys[i]];
      }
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

  async function ownFetch(input, init) {
    const options = init || {};
    let url = input;
    let method = options.method;
    let headers;
    let body = options.body;
    let signal = options.signal;
    if (input instanceof OrigRequest) {
      url = apply(requestUrl, input, []);
      const inputMethod = apply(requestMethod, input, []);
      method = method || inputMethod;
      headers = headerRecord(options.headers || apply(requestHeaders, input, []));
      if (body === undefined && inputMethod !== 'GET' && inputMethod !== 'HEAD') body = await apply(requestBytes, input, []);
      if (signal === undefined) signal = apply(requestSignal, input, []);
    } else {
      headers = headerRecord(options.headers);
    }
    body = await plainBody(body, headers);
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
