// The page side of the console bridge: the application registers one object
// named "bridge" on the web channel, with postMessage(text) for us and the
// signal messageToClient(text) for what it sends. Every message either way is
// a JSON object whose "t" member names its kind.
export function connectBridge(onMessage, onConnected) {
  // qwebchannel.js is loaded by the HTML page from Qt's own resources.
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const bridge = channel.objects.bridge;
    bridge.messageToClient.connect((text) => {
      let message;
      try {
        message = JSON.parse(text);
      } catch (e) {
        return;
      }
      if (message && typeof message.t === 'string') {
        onMessage(message);
      }
    });
    onConnected((message) => bridge.postMessage(JSON.stringify(message)));
  });
}

// Standard Base64 to bytes, without building an intermediate string per byte.
export function base64ToBytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

export function bytesToBase64(bytes) {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  }
  return btoa(binary);
}
