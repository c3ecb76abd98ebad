// The terminal client of the SSH and Proxmox container consoles: xterm.js
// fitted to the window, relaying through the console bridge.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import { WebglAddon } from '@xterm/addon-webgl';
import '@xterm/xterm/css/xterm.css';
import { connectBridge, makeOrderedDecoder } from '../bridge.js';

// A little more than the font's own line height: at 1.0 the DOM renderer cuts off
// what hangs below the baseline, underscores first.
const term = new Terminal({ fontSize: 14, lineHeight: 1.15, scrollback: 1000, allowProposedApi: false });
const fit = new FitAddon();
term.loadAddon(fit);
term.open(document.getElementById('terminal'));
// With WebGL (a GPU), xterm draws from a glyph atlas instead of rebuilding
// rows of elements that this thread, which also parses the output, lays out
// and paints every frame. Without it, or once its context is lost, the
// elements it is.
window.terminalRenderer = 'dom';
let webgl = null;
try {
  webgl = new WebglAddon();
  webgl.onContextLoss(() => {
    webgl.dispose();
    window.terminalRenderer = 'dom';
  });
  term.loadAddon(webgl);
  window.terminalRenderer = 'webgl';
} catch (e) {
  // No WebGL here: the addon failed before it replaced the renderer.
  webgl?.dispose();
}
// Tests and the zoom scripts reach the terminal through the window.
window.term = term;

let send = null;

// The write callback says when xterm has parsed the frame: the page holds
// further output, and then stops reading from the host, while too much is
// still unparsed. Each frame is acknowledged as soon as it is parsed, while
// xterm goes on with the next ones in the same slice, so that the page can
// send more before the slice ends.
const decodeOutput = makeOrderedDecoder((bytes) => {
  term.write(bytes, () => {
    if (send) {
      send({ t: 'ack', n: bytes.length });
    }
  });
});

function refit() {
  try {
    fit.fit();
  } catch (e) {
    // Not laid out yet.
  }
}

function reportSize() {
  if (send) {
    send({ t: 'resize', c: term.cols, r: term.rows });
  }
}

window.tollgardZoom = (delta) => {
  const size = Math.min(32, Math.max(8, term.options.fontSize + delta));
  term.options.fontSize = size;
  refit();
  if (send) {
    send({ t: 'font', s: size });
  }
};

connectBridge(
  (message) => {
    if (message.t === 'o' && typeof message.d === 'string') {
      decodeOutput(message.d);
    } else if (message.t === 'f' && Number.isInteger(message.s)) {
      term.options.fontSize = message.s;
      refit();
      reportSize();
    }
  },
  (sender) => {
    send = sender;
    term.onData((data) => send({ t: 'data', d: data }));
    term.onResize(() => reportSize());
    window.addEventListener('resize', refit);
    refit();
    send({ t: 'term-ready' });
    reportSize();
    term.focus();
  },
  // Data frames go to the decoding worker as the channel delivers them.
  decodeOutput,
);
