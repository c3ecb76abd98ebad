// The RDP client of the RDP console page: IronRDP's web component drawing the
// remote desktop, its WebSocket replaced by a socket over the console bridge.
// The page is the client's gateway: the first data message is the client's
// RDCleanPath request, answered by the page after it has connected to the
// server; every later message either way is RDP bytes. The clipboard goes
// through the page too (the web view itself has no access to it).
import '@devolutions/iron-remote-desktop';
import { Backend, init as initRdp } from '@devolutions/iron-remote-desktop-rdp';
import { connectBridge, base64ToBytes, bytesToBase64 } from '../bridge.js';

let send = null;
let ui = null;
let started = false;
// Counts the page's restarts: what a session of an earlier run still says
// when it ends goes nowhere.
let run = 0;
let scale = 1; // 1 fits the desktop into the window, 3 shows it at its real size
let socket = null;
let localClipboard = '';
const pendingPastes = [];

// Tests read how far the client got.
window.rdpState = 'loading';

// The last lines of the client's own log, for a look from outside.
window.rdpLog = [];
function debug(line) {
  window.rdpLog.push(line);
  if (window.rdpLog.length > 200) {
    window.rdpLog.shift();
  }
  console.log('[rdp] ' + line);
}

function status(word, message) {
  if (send) {
    send(message === undefined ? { t: 'status', d: word } : { t: 'status', d: word, m: message });
  }
}

// What the RDP client needs of a WebSocket. There is one socket per session:
// the client opens it when it connects.
class BridgeSocket extends EventTarget {
  constructor(url) {
    super();
    this.url = url;
    this.protocol = '';
    this.extensions = '';
    this.binaryType = 'blob';
    this.bufferedAmount = 0;
    this.readyState = BridgeSocket.CONNECTING;
    this.queue = Promise.resolve();
    this.waiting = 0;
    socket = this;
    // The bridge is already there; the client expects the open event later.
    setTimeout(() => {
      if (this.readyState === BridgeSocket.CONNECTING) {
        this.readyState = BridgeSocket.OPEN;
        this.dispatchEvent(new Event('open'));
      }
    }, 0);
  }

  send(data) {
    if (this.readyState !== BridgeSocket.OPEN || !send) {
      return;
    }
    if (data instanceof Blob) {
      // The client hands its messages over as blobs: reading one takes a
      // turn, so later messages wait behind it to keep their order.
      const reading = data.arrayBuffer();
      this.waiting++;
      this.queue = this.queue
        .then(() => reading)
        .then((buffer) => this.post(new Uint8Array(buffer)))
        .finally(() => this.waiting--);
      return;
    }
    let bytes;
    if (typeof data === 'string') {
      bytes = new TextEncoder().encode(data);
    } else if (data instanceof ArrayBuffer) {
      bytes = new Uint8Array(data.slice(0));
    } else {
      // A view may be into memory the client reuses: copy it now.
      bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice();
    }
    if (this.waiting === 0) {
      this.post(bytes);
    } else {
      this.queue = this.queue.then(() => this.post(bytes));
    }
  }

  post(bytes) {
    if (this.readyState === BridgeSocket.OPEN && send) {
      send({ t: 'data', d: bytesToBase64(bytes) });
    }
  }

  close(code, reason) {
    if (this.readyState === BridgeSocket.CLOSED) {
      return;
    }
    this.readyState = BridgeSocket.CLOSED;
    if (send) {
      send({ t: 'close' });
    }
    this.dispatchEvent(new CloseEvent('close', { code: code || 1000, reason: reason || '', wasClean: true }));
  }

  deliver(bytes) {
    if (this.readyState === BridgeSocket.OPEN) {
      this.dispatchEvent(new MessageEvent('message', { data: bytes.buffer }));
    }
  }

  // The page has moved on to a new session: this socket's session ends, and
  // nothing it still sends (its close included) reaches the page.
  detach() {
    this.readyState = BridgeSocket.CLOSED;
    this.dispatchEvent(new CloseEvent('close', { code: 1000, reason: '', wasClean: true }));
  }

  // The session on the page's side has ended.
  ended() {
    this.endedByPage = true;
    if (this.readyState !== BridgeSocket.CLOSED) {
      this.readyState = BridgeSocket.CLOSED;
      this.dispatchEvent(new CloseEvent('close', { code: 1000, reason: '', wasClean: true }));
    }
  }
}
BridgeSocket.CONNECTING = 0;
BridgeSocket.OPEN = 1;
BridgeSocket.CLOSING = 2;
BridgeSocket.CLOSED = 3;
window.WebSocket = BridgeSocket;

// The component's text-only clipboard: what the remote side copies goes to
// the page, which sets the device clipboard; reading asks the page for the
// device clipboard's text.
Object.defineProperty(navigator, 'clipboard', {
  configurable: true,
  value: {
    writeText(text) {
      if (send) {
        send({ t: 'clip', d: String(text) });
      }
      return Promise.resolve();
    },
    readText() {
      return Promise.resolve(localClipboard);
    },
  },
});

// The device clipboard's text, from the page: into the remote clipboard,
// then pasted there.
async function pasteIntoRemote(text) {
  localClipboard = text;
  if (!ui || window.rdpState !== 'connected') {
    return;
  }
  try {
    await ui.sendClipboardData();
    debug('clipboard sent to the desktop, ' + text.length + ' characters');
    ui.ctrlV();
  } catch (e) {
    debug('paste failed: ' + errorText(e));
  }
}

function canvas() {
  const element = document.querySelector('iron-remote-desktop');
  return element && element.shadowRoot ? element.shadowRoot.querySelector('canvas') : null;
}

// A right click in the middle of the desktop, as the pointer would do it.
function rightClick() {
  const target = canvas();
  if (!target || window.rdpState !== 'connected') {
    return;
  }
  const box = target.getBoundingClientRect();
  const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, bubbles: true, composed: true };
  target.dispatchEvent(new MouseEvent('mousemove', at));
  target.dispatchEvent(new MouseEvent('mousedown', { ...at, button: 2, buttons: 2 }));
  target.dispatchEvent(new MouseEvent('mouseup', { ...at, button: 2, buttons: 0 }));
}

function errorText(error) {
  if (error && typeof error.backtrace === 'function') {
    try {
      return String(error.backtrace()).split('\n')[0];
    } catch (e) {
      // Fall through to the generic text.
    }
  }
  return error && error.message ? error.message : String(error);
}

async function start(settings) {
  if (!ui || started) {
    return;
  }
  started = true;
  const own = run;
  window.rdpState = 'connecting';
  let width = settings.width;
  let height = settings.height;
  if (!Number.isInteger(width) || !Number.isInteger(height)) {
    // Automatic: the size of the window, even as RDP servers want it.
    width = Math.max(640, Math.floor(window.innerWidth / 2) * 2);
    height = Math.max(480, Math.floor(window.innerHeight / 2) * 2);
  }
  const config = ui
    .configBuilder()
    .withUsername(settings.username)
    .withPassword(settings.password)
    .withDestination(settings.destination)
    .withProxyAddress('ws://console-bridge/')
    .withAuthToken('console-bridge')
    .withDesktopSize({ width, height })
    .build();
  try {
    const session = await ui.connect(config);
    if (own !== run) {
      session.shutdown();
      return;
    }
    window.rdpState = 'connected';
    ui.setVisibility(true);
    const ending = await session.run();
    if (own !== run) {
      return;
    }
    window.rdpState = 'closed';
    debug('session ended: ' + (ending && typeof ending.reason === 'function' ? ending.reason() : ''));
    status('closed');
  } catch (e) {
    const text = errorText(e);
    if (own !== run) {
      debug('earlier session ended: ' + text);
      return;
    }
    if (window.rdpState === 'connected' && socket && socket.endedByPage) {
      // The server ended the session; the page says so already, and the
      // client's complaint about the missing rest of a frame adds nothing.
      window.rdpState = 'closed';
      debug('session ended by the server: ' + text);
      status('closed');
      return;
    }
    window.rdpState = 'error';
    debug('connection failed: ' + text);
    status('error', text);
  }
}

// Ends the running session without a word to the page, so that the next
// Start connects anew; then says Ready again.
function restart() {
  run++;
  started = false;
  if (pasteRequested !== null) {
    clearTimeout(pasteRequested);
    pasteRequested = null;
  }
  if (socket) {
    socket.detach();
    socket = null;
  }
  if (ui) {
    try {
      ui.shutdown();
    } catch (e) {
      debug('shutdown: ' + errorText(e));
    }
    window.rdpState = 'waiting';
  }
  sayReady();
}

function onMessage(message) {
  switch (message.t) {
    case 'o':
      if (typeof message.d === 'string' && socket) {
        const bytes = base64ToBytes(message.d);
        if (bytes) {
          socket.deliver(bytes);
        }
      }
      break;
    case 'start':
      if (message.d && typeof message.d === 'object') {
        start(message.d);
      }
      break;
    case 'paste':
      if (typeof message.d === 'string') {
        if (pasteRequested !== null) {
          clearTimeout(pasteRequested);
          pasteRequested = null;
        }
        pasteIntoRemote(message.d);
      }
      break;
    case 'debug':
      if (typeof message.m === 'string') {
        console.log(message.m);
      }
      break;
    case 'cad-rdp':
      if (ui && window.rdpState === 'connected') ui.ctrlAltDel();
      break;
    case 'zoom':
      if (ui) {
        scale = scale === 1 ? 3 : 1;
        ui.setScale(scale);
      }
      break;
    case 'rclick':
      rightClick();
      break;
    case 'closed':
      if (socket) socket.ended();
      break;
    case 'restart':
      // The page was covered and shows again, with a new session to come.
      restart();
      break;
    default:
      break;
  }
}

// Ctrl+V on the desktop pastes the device clipboard: ask the page for it
// first; the paste itself is sent when the text arrives. With nothing on the
// device clipboard the page answers nothing, and the keys go on as typed.
let pasteRequested = null;
window.addEventListener(
  'keydown',
  (event) => {
    if (window.rdpState === 'connected' && send && event.ctrlKey && !event.altKey && event.code === 'KeyV') {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (pasteRequested === null) {
        pasteRequested = setTimeout(() => {
          pasteRequested = null;
          if (ui && window.rdpState === 'connected') ui.ctrlV();
        }, 500);
        send({ t: 'paste-req' });
      }
    }
  },
  true,
);

async function boot() {
  // The decoder is WebAssembly, bundled into this script.
  await initRdp('warn');
  const element = document.createElement('iron-remote-desktop');
  element.module = Backend;
  element.setAttribute('scale', 'fit');
  element.setAttribute('flexcenter', 'true');
  const ready = new Promise((resolve) => element.addEventListener('ready', (e) => resolve(e.detail.irgUserInteraction)));
  document.getElementById('screen').appendChild(element);
  ui = await ready;
  window.rdpClient = ui;
  ui.setEnableClipboard(true);
  ui.setEnableAutoClipboard(false);
  ui.onClipboardRemoteUpdateCallback(() => {
    ui.saveRemoteClipboardData().catch((e) => debug('remote clipboard not saved: ' + e));
  });
  ui.onWarningCallback((text) => debug('warning: ' + text));
  window.rdpState = 'waiting';
  sayReady();
}

// Ready goes out once both the bridge and the component are there.
let loadFailure = null;
function sayReady() {
  if (!send) {
    return;
  }
  if (loadFailure !== null) {
    status('error', loadFailure);
  } else if (ui) {
    send({ t: 'ready' });
  }
}

connectBridge(onMessage, (sender) => {
  send = sender;
  sayReady();
});

boot().catch((e) => {
  window.rdpState = 'error';
  loadFailure = 'The RDP client failed to load: ' + errorText(e);
  debug(loadFailure);
  sayReady();
});
