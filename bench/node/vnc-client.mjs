// The plain WebSocket client of the console relay benchmark: opens the same
// VNC console as the Proxmox client (cookie, console ticket, the server's own
// certificate as the only authority) and prints MB/s for BYTES received.
// usage: node vnc-client.mjs PORT CERT TICKET CONSOLE_TICKET BYTES
import fs from 'node:fs';
import WebSocket from 'ws';

const [port, cert, ticket, consoleTicket, bytes] = process.argv.slice(2);
const total = Number(bytes);
const url = `wss://127.0.0.1:${port}/api2/json/nodes/pve1/qemu/100/vncwebsocket?port=5900&vncticket=${encodeURIComponent(consoleTicket)}`;
const start = process.hrtime.bigint();
const socket = new WebSocket(url, { ca: fs.readFileSync(cert), headers: { Cookie: `PVEAuthCookie=${ticket}` } });
let received = 0;
let done = false;
const finish = () => {
  if (done) return;
  done = true;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (received < total) {
    console.error(`stream ended after ${received} bytes`);
    process.exit(1);
  }
  console.log((received / 1e6 / seconds).toFixed(1));
  process.exit(0);
};
socket.on('message', (data) => {
  received += data.length;
  if (received >= total) finish();
});
socket.on('close', finish);
socket.on('error', (error) => { console.error(error.message); process.exit(1); });
