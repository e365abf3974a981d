  // The built-ins that both the invoke script and the scheme body guard call once page code may
  // have replaced them, captured before any page script runs. Pasted at the head of each one's
  // closure (the two run apart, each in a closure of its own), so this is statements, not a script.
  const apply = Reflect.apply;
  const ownKeys = Reflect.ownKeys;
  const create = Object.create;
  const toText = String;
  const stringToLower = String.prototype.toLowerCase;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const bufferLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const fetchNative = window.fetch;
  const HeadersNative = window.Headers;
  const headersForEach = HeadersNative.prototype.forEach;
  const headersGet = HeadersNative.prototype.get;
  const responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get;
  const responseBytes = Response.prototype.arrayBuffer;
