// Requests to the host's schemes carry their body as plain bytes: Blob, File and FormData
// bodies are read here, in the page, and re-sent as an ArrayBuffer. Only requests that went
// through this conversion are marked with the token; the host never reads an unmarked body.
(function () {
  const token = '__BODY_TOKEN__';
  const tokenHeader = '__BODY_HEADER__';
  const schemes = __SCHEMES__;
  const origFetch = window.fetch;
  const OrigRequest = window.Request;
  const OrigHeaders = window.Headers;
  const OrigResponse = window.Response;
  const OrigURL = window.URL;
  const OrigBlob = window.Blob;
  const OrigFormData = window.FormData;
  const headersSet = OrigHeaders.prototype.set;
  const blobBytes = OrigBlob.prototype.arrayBuffer;
  const requestBytes = OrigRequest.prototype.arrayBuffer;
  const responseBytes = OrigResponse.prototype.arrayBuffer;
  const xhrOpen = XMLHttpRequest.prototype.open;
  const xhrSend = XMLHttpRequest.prototype.send;
  const xhrSetHeader = XMLHttpRequest.prototype.setRequestHeader;
  const ownUrls = new WeakMap();

  function isOwn(url) {
    try {
      const parsed = new OrigURL(String(url), document.baseURI);
      return schemes.indexOf(parsed.protocol.slice(0, -1)) !== -1;
    } catch (e) {
      return false;
    }
  }

  async function plainBody(body, headers) {
    if (body instanceof OrigBlob) {
      if (body.type && !headers.has('Content-Type')) headersSet.call(headers, 'Content-Type', body.type);
      return blobBytes.call(body);
    }
    if (body instanceof OrigFormData) {
      const response = new OrigResponse(body);
      headersSet.call(headers, 'Content-Type', response.headers.get('Content-Type'));
      return responseBytes.call(response);
    }
    return body;
  }

  async function ownFetch(input, init) {
    const options = Object.assign({}, init || {});
    let url = input;
    let method = options.method;
    let headers;
    let body = options.body;
    if (input instanceof OrigRequest) {
      url = input.url;
      method = method || input.method;
      headers = new OrigHeaders(options.headers || input.headers);
      if (body === undefined && input.method !== 'GET' && input.method !== 'HEAD') body = await requestBytes.call(input);
      if (options.signal === undefined) options.signal = input.signal;
    } else {
      headers = new OrigHeaders(options.headers || {});
    }
    body = await plainBody(body, headers);
    headersSet.call(headers, tokenHeader, token);
    const sent = { method: method || 'GET', headers: headers, signal: options.signal, mode: options.mode,
                   credentials: options.credentials, cache: options.cache, redirect: options.redirect };
    if (body !== undefined && body !== null) sent.body = body;
    return origFetch.call(window, String(url), sent);
  }

  window.fetch = function fetch(input, init) {
    const url = input instanceof OrigRequest ? input.url : input;
    if (!isOwn(url)) return origFetch.apply(this, arguments);
    return ownFetch(input, init);
  };

  XMLHttpRequest.prototype.open = function open(method, url) {
    ownUrls.set(this, isOwn(url));
    return xhrOpen.apply(this, arguments);
  };
  XMLHttpRequest.prototype.send = function send(body) {
    // A synchronous send cannot wait for a Blob to be read: such a body goes unmarked.
    if (ownUrls.get(this) && !(body instanceof OrigBlob) && !(body instanceof OrigFormData)) {
      xhrSetHeader.call(this, tokenHeader, token);
    }
    return xhrSend.apply(this, arguments);
  };
})();
