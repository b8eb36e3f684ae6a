// The workbench under load on loopback: 10 clients clicking 1,000 times a
// second in all for 10 seconds while a browser-like client watches the
// stream. No key event may be lost and memory must stay flat.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Agent, request } from 'node:http';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { api, examplesDir, startWorkbench, waitUntil } from './harness.mjs';

const CLIENTS = 10;
const CLICKS_PER_SECOND = 1000;
const SECONDS = 10;
const ALLOWED_GROWTH_KB = 8 * 1024;

function residentKb(pid) {
  return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

function click(base, agent) {
  return new Promise((resolve, reject) => {
    const body = JSON.stringify({ gauge: 'Gorsemere', area: 1 });
    const req = request(new URL('/api/click', base), {
      method: 'POST', agent, headers: { 'Content-Type': 'application/json', 'Content-Length': body.length },
    }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(text)) : reject(new Error(text))));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// One client: clicks at its share of the rate, each on its own schedule slot.
async function clickAtRate(base, perSecond, seconds) {
  const agent = new Agent({ keepAlive: true, maxSockets: 1 });
  const start = performance.now();
  let sent = 0;
  for (let i = 0; i < perSecond * seconds; ++i) {
    const due = start + (i * 1000) / perSecond;
    const wait = due - performance.now();
    if (wait > 0) await sleep(wait);
    sent += (await click(base, agent)).key_events;
  }
  agent.destroy();
  return sent;
}

let server;
before(async () => {
  server = await startWorkbench(['--panel-cfg', `${examplesDir}/airliner/panel.cfg`]);
});
after(async () => server?.stop());

test('10 clients, 1,000 clicks a second for 10 seconds: every key event arrives, memory stays flat', async () => {
  let streamed = 0;
  const ws = new WebSocket(`${server.url.replace('http', 'ws')}api/stream`);
  ws.onmessage = (m) => {
    for (const e of JSON.parse(m.data).events ?? []) if (e.gauge === 'Gorsemere' && e.event !== undefined) streamed += e.count;
  };
  await new Promise((resolve) => { ws.onopen = resolve; });
  const since = (await api(server.url, '/api/state')).body.next;  // the events from here on

  const memory = [];
  const sampler = setInterval(() => memory.push(residentKb(server.pid)), 1000);
  const started = performance.now();
  const sent = await Promise.all(
    Array.from({ length: CLIENTS }, () => clickAtRate(server.url, CLICKS_PER_SECOND / CLIENTS, SECONDS)));
  const elapsed = (performance.now() - started) / 1000;
  clearInterval(sampler);
  const total = CLIENTS * (CLICKS_PER_SECOND / CLIENTS) * SECONDS;
  // The last click's event goes out with the next frame's update.
  await waitUntil(() => streamed >= total, `the stream to carry ${total} key events (${streamed} so far)`);
  ws.close();

  const state = (await api(server.url, `/api/state?since=${since}`)).body;
  const logged = state.key_events.filter((k) => k.gauge === 'Gorsemere').reduce((n, k) => n + k.count, 0);
  console.log(`${total} clicks in ${elapsed.toFixed(1)} s (${(total / elapsed).toFixed(0)} a second); ` +
    `resident memory by second (KiB): ${memory.join(' ')}`);
  assert.equal(sent.reduce((a, b) => a + b, 0), total, 'each click answered with its key event');
  assert.equal(logged, total, 'the key-event log holds every click');
  assert.equal(streamed, total, 'the stream carried every key event');
  const settled = memory.slice(2);
  assert.ok(Math.max(...settled) - settled[0] < ALLOWED_GROWTH_KB,
    `resident memory grew from ${settled[0]} to ${Math.max(...settled)} KiB`);
});
