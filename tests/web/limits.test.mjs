// The workbench when clients take more than it has: descriptors held by
// clients that never finish their request, and more pages watching the
// stream than it keeps. Whoever asks properly is still served.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, test } from 'node:test';
import { api, startWorkbench, waitUntil } from './harness.mjs';

const DESCRIPTORS = 256;

let server;
before(async () => {
  server = await startWorkbench(['Gorsemere'], { maxFiles: DESCRIPTORS });
});
after(async () => server?.stop());

// They used to hold every descriptor until their 60 s idle timeout, while
// accept failed in a busy loop; now the one waiting longest makes room.
// The deadline is generous for a busy machine and still short of that.
test('clients that never finish their request do not keep a proper one out', { timeout: 40000 }, async () => {
  const port = Number(new URL(server.url).port);
  const halfSent = [];
  let closed = 0;
  for (let i = 0; i < DESCRIPTORS + 20; ++i) {
    const socket = connect(port, '127.0.0.1');
    socket.on('error', () => {});
    socket.on('close', () => { ++closed; });
    socket.write('GET /api/state HTTP/1.1\r\nHost: 127.0.0.1');  // and never the rest
    halfSent.push(socket);
  }
  await waitUntil(() => halfSent.every((s) => !s.connecting), 'every half-sent client to connect');
  try {
    const reply = await api(server.url, '/api/layout');
    assert.equal(reply.status, 200);
    assert.ok(closed < halfSent.length, 'served while others still wait');
  } finally {
    for (const s of halfSent) s.destroy();
  }
  assert.equal((await api(server.url, '/api/state')).status, 200);
});

test('pages beyond the stream limit are turned away; those within get the first message', async () => {
  const url = `${server.url.replace('http', 'ws')}api/stream`;
  const outcomes = await Promise.all(Array.from({ length: 70 }, () => new Promise((resolve) => {
    const ws = new WebSocket(url);
    ws.onmessage = (m) => { resolve({ ws, hello: JSON.parse(m.data).type === 'hello' }); };
    ws.onerror = () => resolve({ ws, hello: false });
    ws.onclose = () => resolve({ ws, hello: false });
  })));
  const greeted = outcomes.filter((o) => o.hello).length;
  for (const o of outcomes) o.ws.close();
  assert.equal(greeted, 64);
  await waitUntil(async () => (await api(server.url, '/api/layout')).status === 200, 'the workbench to answer');
});
