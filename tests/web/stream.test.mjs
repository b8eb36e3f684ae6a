// A page on a slow link: it reads the stream far slower than the ILS
// approach sends it, so the server merges what it has yet to receive (and
// cuts whole pictures where changed pixels cannot be merged). It skips
// frames, is never dropped, and ends on the server's pictures, pixel for
// pixel.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { connect } from 'node:net';
import { after, before, test } from 'node:test';
import { api, examplesDir, startWorkbench, waitUntil } from './harness.mjs';
import { KeptPicture } from './stream_pictures.mjs';

const SLOW_BYTES = 2048;  // read each tick while the scenario plays
const TICK_MS = 20;       // about 100 KB a second: a fifth of what the approach sends

// A WebSocket reader over a plain socket, so that it decides how fast the
// bytes leave the kernel: Node stops reading the socket once a little is
// buffered, and the server's writes then wait on this reader.
class SlowReader {
  constructor(url) {
    const { hostname, port } = new URL(url);
    this.socket = connect(Number(port), hostname);
    // Read into Node's buffer up to its mark, taken from there by tick().
    this.socket.on('readable', () => {});
    this.socket.write(`GET /api/stream HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
      `Connection: Upgrade\r\nSec-WebSocket-Key: ${randomBytes(16).toString('base64')}\r\n` +
      'Sec-WebSocket-Version: 13\r\n\r\n');
    this.pending = Buffer.alloc(0);
    this.upgraded = false;
    this.fragments = [];
    this.pictures = new Map();
    this.frames = new Set();
    this.finished = false;
    this.closed = false;
    this.slow = true;
    this.socket.on('close', () => { this.closed = true; });
    this.timer = setInterval(() => this.tick(), TICK_MS);
  }

  tick() {
    for (;;) {
      const available = this.socket.readableLength;
      if (!available) return;
      this.take(this.socket.read(this.slow ? Math.min(SLOW_BYTES, available) : available));
      if (this.slow) return;
    }
  }

  take(bytes) {
    this.pending = Buffer.concat([this.pending, bytes]);
    if (!this.upgraded) {
      const end = this.pending.indexOf('\r\n\r\n');
      if (end < 0) return;
      assert.match(this.pending.toString('latin1', 0, end), /^HTTP\/1\.1 101 /);
      this.upgraded = true;
      this.pending = this.pending.subarray(end + 4);
    }
    // Frames from the server are not masked.
    for (;;) {
      if (this.pending.length < 2) return;
      let length = this.pending[1] & 0x7f;
      let at = 2;
      if (length === 126) { if (this.pending.length < 4) return; length = this.pending.readUInt16BE(2); at = 4; }
      if (length === 127) { if (this.pending.length < 10) return; length = Number(this.pending.readBigUInt64BE(2)); at = 10; }
      if (this.pending.length < at + length) return;
      const fin = this.pending[0] & 0x80, opcode = this.pending[0] & 0x0f;
      const payload = this.pending.subarray(at, at + length);
      this.pending = this.pending.subarray(at + length);
      if (opcode === 8) { this.closed = true; return; }
      if (opcode !== 0 && opcode !== 1) continue;
      this.fragments.push(payload);
      if (fin) this.message(JSON.parse(Buffer.concat(this.fragments).toString('utf8')));
      if (fin) this.fragments = [];
    }
  }

  message(m) {
    for (const [index, picture] of Object.entries(m.pictures ?? {})) {
      if (!this.pictures.has(index)) this.pictures.set(index, new KeptPicture());
      this.pictures.get(index).receive(picture);
    }
    const scenario = m.status?.scenario;
    if (scenario?.name === 'airliner/ils_approach.json') {
      this.frames.add(scenario.frames_done);
      this.framesTotal = scenario.frames_total;
      if (scenario.finished) this.finished = true;
    }
  }

  close() {
    clearInterval(this.timer);
    this.socket.destroy();
  }
}

let server;
before(async () => {
  server = await startWorkbench(['--panel-cfg', `${examplesDir}/airliner/panel.cfg`, '--examples', examplesDir]);
});
after(async () => { await server?.stop(); });

test('a reader far slower than the stream skips frames and ends on the server\'s pictures', { timeout: 240000 }, async () => {
  const reader = new SlowReader(server.url);
  try {
    await waitUntil(() => reader.pictures.size > 0, 'the hello');
    assert.equal((await api(server.url, '/api/scenario', { file: 'airliner/ils_approach.json' })).status, 200);
    await waitUntil(() => reader.finished || reader.closed, 'the reader to see the scenario end', { timeout: 200000 });
    assert.equal(reader.closed, false, 'the slow reader was dropped');
    assert.ok(reader.frames.size < reader.framesTotal,
      `the reader saw ${reader.frames.size} of ${reader.framesTotal} frames: it never fell behind`);

    // The panel rests on the scenario's last frame; what is still on its way arrives at full speed.
    reader.slow = false;
    const placements = (await api(server.url, '/api/layout')).body.placements.length;
    const served = [];
    for (let i = 0; i < placements; ++i) {
      const png = Buffer.from(await (await fetch(new URL(`/api/picture?placement=${i}`, server.url))).arrayBuffer());
      served.push(new KeptPicture());
      served[i].receive(png.toString('base64'));
    }
    const differing = () => served.map((s, i) => (reader.pictures.get(String(i))?.equals(s) ? null : i))
      .filter((i) => i !== null);
    await waitUntil(() => differing().length === 0, 'the reader\'s pictures to equal the server\'s', { timeout: 60000, interval: 200 })
      .catch(() => assert.deepEqual(differing(), [], 'placements whose picture differs'));
  } finally {
    reader.close();
  }
});
