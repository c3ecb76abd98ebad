// The page side of the console bridge: the application registers one object
// named "bridge" on the web channel, with postMessage(text) for us and the
// signal messageToClient(text) for what it sends. Every message either way is
// a JSON object whose "t" member names its kind.
const DATA_FRAME_PREFIX = '{"t":"o","d":"';
const DATA_FRAME_SUFFIX = '"}';

// A data frame as the web channel delivers it: the bridge's signal, whose one
// argument is the frame, in Qt's compact JSON with the members in name order
// and the frame's quotes escaped: {"args":["{\"t\":\"o\",\"d\":\"<Base64>\"}"],...
// Base64 has no backslash, so the first \" after the prefix ends it.
export function makeEnvelopeReader() {
  const prefix = '{"args":["{\\"t\\":\\"o\\",\\"d\\":\\"';
  const end = '\\"}"]';
  const reader = (envelope) => {
    if (!envelope.startsWith(prefix)) {
      return null;
    }
    const stop = envelope.indexOf(end, prefix.length);
    return stop < 0 ? null : envelope.slice(prefix.length, stop);
  };
  reader.isEnvelope = (text) => text.startsWith(prefix);
  return reader;
}

const envelopes = makeEnvelopeReader();

// `onEnvelope`, when given, takes each data frame's channel message whole,
// neither parsed nor cut here (the terminal hands it to its worker): the
// page's thread then does nothing per frame but pass it on. Every other
// message, and data frames without it, come to onMessage.
export function connectBridge(onMessage, onConnected, onEnvelope) {
  // qwebchannel.js is loaded by the HTML page from Qt's own resources. The
  // channel gets a transport in front of Qt's own, which hands data frames
  // on before the channel would parse their envelope.
  const transport = qt.webChannelTransport;
  const front = { send: (data) => transport.send(data), onmessage: null };
  transport.onmessage = (message) => {
    if (onEnvelope && typeof message.data === 'string' && envelopes.isEnvelope(message.data)) {
      onEnvelope(message.data);
      return;
    }
    front.onmessage(message);
  };
  new QWebChannel(front, (channel) => {
    const bridge = channel.objects.bridge;
    bridge.messageToClient.connect((text) => {
      // Data frames are most of the traffic, up to megabytes each: their
      // Base64 text is cut out between the fixed prefix and suffix instead
      // of parsing the whole frame as JSON once more (the channel already
      // parsed its own envelope).
      if (text.length >= DATA_FRAME_PREFIX.length + DATA_FRAME_SUFFIX.length && text.startsWith(DATA_FRAME_PREFIX)
          && text.endsWith(DATA_FRAME_SUFFIX)) {
        onMessage({ t: 'o', d: text.slice(DATA_FRAME_PREFIX.length, text.length - DATA_FRAME_SUFFIX.length) });
        return;
      }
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

// Standard Base64 (padded) to bytes; the decoder returns null for a text
// that is not that. One pass over the text into the result: atob's
// intermediate string and a second loop over it cost more than twice as
// much on a terminal flood. Self-contained (no outside names), so that a
// worker can run its source text too.
export function makeBase64Decoder() {
  const invalidValue = 256;
  // Indexed by any UTF-16 code unit, so no character needs a range check.
  const values = new Uint16Array(65536).fill(invalidValue);
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let i = 0; i < alphabet.length; i++) {
    values[alphabet.charCodeAt(i)] = i;
  }
  return (text) => {
    const length = text.length;
    if (length % 4 !== 0) {
      return null;
    }
    let padding = 0;
    if (length > 0 && text.charCodeAt(length - 1) === 61) {
      padding = text.charCodeAt(length - 2) === 61 ? 2 : 1;
    }
    const bytes = new Uint8Array((length / 4) * 3 - padding);
    const whole = padding ? length - 4 : length;
    let invalid = 0;
    let out = 0;
    for (let i = 0; i < whole; i += 4) {
      const a = values[text.charCodeAt(i)];
      const b = values[text.charCodeAt(i + 1)];
      const c = values[text.charCodeAt(i + 2)];
      const d = values[text.charCodeAt(i + 3)];
      invalid |= a | b | c | d;
      const triple = (a << 18) | (b << 12) | (c << 6) | d;
      bytes[out] = triple >> 16;
      bytes[out + 1] = triple >> 8;
      bytes[out + 2] = triple;
      out += 3;
    }
    if (padding) {
      const a = values[text.charCodeAt(whole)];
      const b = values[text.charCodeAt(whole + 1)];
      const c = padding === 1 ? values[text.charCodeAt(whole + 2)] : 0;
      invalid |= a | b | c;
      const triple = (a << 18) | (b << 12) | (c << 6);
      bytes[out] = triple >> 16;
      if (padding === 1) {
        bytes[out + 1] = triple >> 8;
      }
    }
    return invalid & invalidValue ? null : bytes;
  };
}

export const base64ToBytes = makeBase64Decoder();

// Decodes data frames on a worker thread, so that the page's own thread,
// which also parses and draws the terminal, spends nothing on Base64 nor on
// the frames' channel envelopes. The returned function takes a data frame's
// Base64 text or its whole channel message (which begins with "{", as Base64
// never does). Bytes reach onBytes in the order of the texts; a text that is
// not a data frame or not Base64 is dropped. Without a worker (none may
// start, or it fails later) the texts not yet answered, and all after them,
// are decoded here, still in order.
export function makeOrderedDecoder(onBytes) {
  let worker = null;
  const waiting = [];
  const decodeHere = (() => {
    const readEnvelope = makeEnvelopeReader();
    return (text) => {
      const base64 = text.startsWith('{') ? readEnvelope(text) : text;
      const bytes = base64 === null ? null : base64ToBytes(base64);
      if (bytes) {
        onBytes(bytes);
      }
    };
  })();
  const giveUp = () => {
    if (worker) {
      worker.terminate();
      worker = null;
      waiting.splice(0).forEach(decodeHere);
    }
  };
  try {
    const source = `const decode = (${makeBase64Decoder.toString()})();
const readEnvelope = (${makeEnvelopeReader.toString()})();
self.onmessage = (event) => {
  const text = event.data;
  const base64 = text.startsWith('{') ? readEnvelope(text) : text;
  const bytes = base64 === null ? null : decode(base64);
  self.postMessage(bytes, bytes ? [bytes.buffer] : []);
};`;
    worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    worker.onmessage = (event) => {
      if (!worker) {
        // Answered before it was given up; those texts were decoded here.
        return;
      }
      waiting.shift();
      if (event.data) {
        onBytes(event.data);
      }
    };
    worker.onerror = giveUp;
    worker.onmessageerror = giveUp;
  } catch (e) {
    worker = null;
  }
  return (text) => {
    if (!worker) {
      decodeHere(text);
      return;
    }
    waiting.push(text);
    worker.postMessage(text);
  };
}

export function bytesToBase64(bytes) {
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
  }
  return btoa(binary);
}
