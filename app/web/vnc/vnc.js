// The VNC client of the Proxmox VM and ESXi consoles: noVNC drawing into the
// page, its socket replaced by a channel over the console bridge. The page
// relays the RFB bytes to the console session and starts us with the ticket,
// which is also the VNC password.
import RFB from '@novnc/novnc';
import { connectBridge, base64ToBytes, bytesToBase64 } from '../bridge.js';

let send = null;
let rfb = null;
let password = '';

// What noVNC needs of a WebSocket: frames go through the bridge. Bytes that
// arrive before Start are kept until noVNC is attached.
class BridgeChannel {
  constructor() {
    this.binaryType = 'arraybuffer';
    this.protocol = '';
    this.readyState = 'connecting';
    this.onopen = null;
    this.onmessage = null;
    this.onclose = null;
    this.onerror = null;
    this.pending = [];
  }
  send(data) {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    if (send && this.readyState === 'open' && !this.detached) {
      send({ t: 'data', d: bytesToBase64(bytes) });
    }
  }
  close() {
    if (this.readyState === 'closed') {
      return;
    }
    this.readyState = 'closed';
    if (send && !this.detached) {
      send({ t: 'close' });
    }
    if (this.onclose) {
      this.onclose({ code: 1000, reason: '', wasClean: true });
    }
  }
  // The page has moved on to a new session: nothing of this channel's
  // session reaches it any more, not even its close.
  detach() {
    this.detached = true;
  }
  deliver(bytes) {
    if (this.readyState === 'open' && this.onmessage) {
      this.onmessage({ data: bytes.buffer });
    } else if (this.readyState === 'connecting') {
      this.pending.push(bytes);
    }
  }
  open() {
    // A session that ended before the client attached stays ended.
    if (this.readyState !== 'connecting') {
      return;
    }
    this.readyState = 'open';
    if (this.onopen) {
      this.onopen();
    }
    const waiting = this.pending;
    this.pending = [];
    waiting.forEach((bytes) => this.deliver(bytes));
  }
  ended() {
    if (this.readyState !== 'closed') {
      this.readyState = 'closed';
      if (this.onclose) {
        this.onclose({ code: 1000, reason: '', wasClean: true });
      }
    }
  }
}

let channel = new BridgeChannel();
window.vncState = 'waiting';

function status(word, message) {
  if (send) {
    send(message === undefined ? { t: 'status', d: word } : { t: 'status', d: word, m: message });
  }
}

// Ends the running client without a word to the page; bytes that arrive from
// now on wait in a fresh channel for the next Start.
function stop() {
  const old = rfb;
  rfb = null;
  channel.detach();
  channel = new BridgeChannel();
  window.vncChannel = channel;
  if (old) {
    old.disconnect();
  }
  window.vncState = 'waiting';
}

function start(ticket) {
  password = ticket;
  if (rfb) {
    stop();
  }
  // The page said the session ended before it said start (a node that
  // closes the console at once): noVNC refuses a closed socket, and the page
  // already shows the end, so there is nothing to attach to.
  if (channel.readyState === 'closed') {
    window.vncState = 'disconnected';
    return;
  }
  const screen = document.getElementById('screen');
  let own;
  try {
    own = new RFB(screen, channel, { credentials: { password } });
  } catch (error) {
    // The page words the failure; the client's own words are for the log.
    console.log('[vnc] the client did not start: ' + (error && error.message));
    window.vncState = 'disconnected';
    status('error');
    return;
  }
  rfb = own;
  window.vncChannel = channel;
  window.rfb = own;
  own.scaleViewport = true;
  // Events of a client that was stopped since say nothing.
  const current = (handler) => (e) => {
    if (rfb === own) {
      handler(e);
    }
  };
  own.addEventListener('connect', current(() => {
    window.vncState = 'connected';
  }));
  own.addEventListener('credentialsrequired', current(() => own.sendCredentials({ password })));
  own.addEventListener('securityfailure', current((e) => status('error', (e.detail && e.detail.reason) || undefined)));
  own.addEventListener('disconnect', current((e) => {
    window.vncState = 'disconnected';
    if (e.detail && e.detail.clean) {
      status('closed');
    } else {
      status('error');
    }
  }));
  // noVNC has attached to the channel; open it on the next turn so that its
  // handlers are in place, then hand over what arrived meanwhile.
  const opening = channel;
  setTimeout(() => {
    if (opening === channel) {
      opening.open();
    }
  }, 0);
}

function click(mask) {
  if (!rfb || !rfb._sock || !rfb._fbWidth) {
    return;
  }
  const x = Math.floor(rfb._fbWidth / 2);
  const y = Math.floor(rfb._fbHeight / 2);
  RFB.messages.pointerEvent(rfb._sock, x, y, mask);
  RFB.messages.pointerEvent(rfb._sock, x, y, 0);
}

connectBridge(
  (message) => {
    switch (message.t) {
      case 'o':
        if (typeof message.d === 'string') {
          const bytes = base64ToBytes(message.d);
          if (bytes) {
            channel.deliver(bytes);
          }
        }
        break;
      case 'start':
        if (typeof message.d === 'string') {
          start(message.d);
        }
        break;
      case 'cad':
        if (rfb) rfb.sendCtrlAltDel();
        break;
      case 'zoom':
        if (rfb) rfb.scaleViewport = !rfb.scaleViewport;
        break;
      case 'rclick':
        click(4);
        break;
      case 'lclick':
        click(1);
        break;
      case 'closed':
        channel.ended();
        break;
      case 'restart':
        // The page was covered and shows again, with a new session to come.
        stop();
        if (send) send({ t: 'ready' });
        break;
      default:
        break;
    }
  },
  (sender) => {
    send = sender;
    send({ t: 'ready' });
  },
);
