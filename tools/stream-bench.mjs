#!/usr/bin/env node
// What the workbench's live stream costs: plays the example ILS approach
// through `panel serve` to N light WebSocket readers on loopback and reports,
// per run, the stream's bytes and messages a second per client, the server's
// processor time (total and per client), the longest gap between messages
// while the scenario plays, whether a client was dropped, whether each saw
// the scenario's end and ends with the final pictures, and how long a click
// takes to show (from the POST to the first message carrying the clicked
// gauge's picture of a later frame).
//
// A reader holds the pictures it receives unread until the play is over,
// dropping those a later one covers: laying them over each other as they
// come stalled a reader's thread (and every reader sharing it) for up to
// seconds, gaps and late clicks of the bench's own that it then reported
// as the server's.
//
// Bytes, messages and processor time are per second of the scenario at its
// own pace (its frames over the frame rate), so that a busy machine, which
// stretches the play, does not thin them out; gaps and click times are wall
// clock, and the table gives the load average beside them.
//
// Several builds run in one invocation, alternating, so that their ratios
// are taken on the same machine at the same time:
//
//   (cd tests/web && npm ci)   # once: the `ws` client
//   taskset -c 2-7 node tools/stream-bench.mjs \
//       --panel base=/tmp/base/build/bin/panel --panel now=build/bin/panel \
//       --clients 0,1,10,20 --json stream-bench.json
//
// Each build's modules are the `gauges` folder beside its `bin` (or
// --modules LABEL=DIR). Pictures come either as a whole PNG per placement
// ("<index>": "<base64>") or as a changed rectangle
// ("<index>": {x, y, width, height, format: "png" or "changes", data}); all are read.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { parseArgs } from 'node:util';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { KeptPicture, covers, referencePictures } from '../tests/web/stream_pictures.mjs';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const WebSocket = require('ws');

const now = () => performance.timeOrigin + performance.now();  // one clock across threads
const clicksPerRun = 20;
const clickDeadlineMs = 10000;
const quietMs = 300;  // a reader this long without a message has everything sent so far
const maxWaitingBytes = 64 << 20;  // of pictures a reader holds unread

// ------------------------------------------------------------- reader ----
// A reader that only counts, keeps the latest pictures and tells the
// watcher (the click timing) which placements a message carries.
class Reader {
  // onEnd: called once, when the reader sees the scenario end or is dropped.
  constructor(url, id, { onEnd, onPictures } = {}) {
    Object.assign(this, {
      id, bytes: 0, wireBytes: 0, messages: 0, sizes: [], from: 0, to: 0, lastAt: 0, longestGap: 0,
      counting: false, scenarioFrames: new Set(), finished: false, closed: false, closing: false,
      lastFrame: -1, pictures: new Map(), waiting: new Map(), waitingBytes: 0, lastMessageAt: 0, deflate: false, error: null,
    });
    this.ws = new WebSocket(`${url.replace(/^http/, 'ws')}api/stream`);
    this.opened = new Promise((resolveOpen, reject) => {
      this.ws.on('message', (data) => {
        const at = now();
        this.lastMessageAt = at;
        const m = JSON.parse(data);
        if (m.type === 'hello') {
          this.deflate = /deflate/.test(this.ws.extensions);
          this.layout = m.layout;
          this.keep(m.pictures);
          this.lastFrame = m.status?.frame ?? -1;
          resolveOpen();
          return;
        }
        if (this.counting) {
          this.bytes += data.length;
          this.messages += 1;
          this.sizes.push(data.length);
          if (this.lastAt) this.longestGap = Math.max(this.longestGap, at - this.lastAt);
          this.lastAt = at;
          this.to = at;
          if (this.ws._socket) this.wireBytes = this.ws._socket.bytesRead - this.wireFrom;
        }
        this.keep(m.pictures);
        if (m.status) {
          this.lastFrame = m.status.frame;
          const s = m.status.scenario;
          if (this.counting && s) this.scenarioFrames.add(s.frames_done);
          if (this.counting && s?.finished && !this.finished) {
            this.finished = true;
            this.counting = false;
            if (!this.ended) onEnd?.(this);
            this.ended = true;
          }
        }
        if (m.pictures) onPictures?.(this, Object.keys(m.pictures), m.status?.frame ?? this.lastFrame, at);
      });
      this.ws.on('close', () => {
        this.closed = true;
        if (!this.ended && !this.closing) onEnd?.(this);
        this.ended = true;
      });
      this.ws.on('error', (e) => { this.error = String(e.message ?? e); reject(e); });
    });
  }

  // Pictures wait unread (see the header), less those a later one covers.
  keep(pictures) {
    for (const [index, picture] of Object.entries(pictures ?? {})) {
      const waiting = (this.waiting.get(index) ?? []).filter((older) => {
        if (!covers(picture, older)) return true;
        this.waitingBytes -= older.data?.length ?? older.length;
        return false;
      });
      waiting.push(picture);
      this.waitingBytes += picture.data?.length ?? picture.length;
      this.waiting.set(index, waiting);
    }
    if (this.waitingBytes > maxWaitingBytes) this.readAll();
  }

  // The pictures as the page shows them: what waits, laid over what was read.
  read(index) {
    if (!this.pictures.has(index)) this.pictures.set(index, new KeptPicture());
    for (const picture of this.waiting.get(index) ?? []) {
      this.pictures.get(index).receive(picture);
      this.waitingBytes -= picture.data?.length ?? picture.length;
    }
    this.waiting.delete(index);
  }

  readAll() {
    for (const index of [...this.waiting.keys()]) this.read(index);
    return this.pictures;
  }

  start(at) {
    this.counting = true;
    this.from = at;
    this.wireFrom = this.ws._socket.bytesRead;
  }

  close() {
    this.closing = true;
    this.ws.close();
  }

  // Placements whose picture differs from the reference (a fresh hello).
  differences(reference) {
    this.readAll();
    const differ = [];
    for (const [index, picture] of reference) {
      const mine = this.pictures.get(index);
      if (!mine || !mine.equals(picture)) differ.push(index);
    }
    return differ;
  }

  summary(reference) {
    const seconds = Math.max(1e-3, (this.to - this.from) / 1000);
    const sizes = [...this.sizes].sort((a, b) => a - b);
    return {
      id: this.id,
      bytes: this.bytes,
      wire_bytes: this.wireBytes,
      messages: this.messages,
      seconds,
      median_message: sizes.length ? sizes[Math.floor(sizes.length / 2)] : 0,
      longest_gap_ms: this.longestGap,
      scenario_frames_seen: this.scenarioFrames.size,
      // How far into the scenario it followed (all of it unless dropped).
      scenario_frames_followed: this.scenarioFrames.size ? Math.max(...this.scenarioFrames) : 0,
      finished: this.finished,
      dropped: this.closed && !this.closing,
      deflate: this.deflate,
      differing_pictures: reference ? this.differences(reference) : null,
      error: this.error,
    };
  }
}

// --------------------------------------------------------- worker side ----
// Readers beyond the watcher live in worker threads, so that the bench's own
// parsing does not slow the watcher's clock or hold back the server.
if (!isMainThread) {
  const readers = workerData.ids.map((id) => new Reader(workerData.url, id, {
    onEnd: (r) => parentPort.postMessage({ type: 'ended', id: r.id }),
  }));
  Promise.all(readers.map((r) => r.opened)).then(() => parentPort.postMessage({ type: 'open' }),
    (e) => parentPort.postMessage({ type: 'failed', error: String(e.message ?? e) }));
  parentPort.on('message', async (m) => {
    if (m.type === 'start') for (const r of readers) r.start(m.at);
    if (m.type === 'quiet') {
      while (readers.some((r) => !r.closed && now() - r.lastMessageAt < quietMs)) await sleep(50);
      parentPort.postMessage({ type: 'quiet' });
    }
    if (m.type === 'summary') {
      const reference = m.pictures ? referencePictures(m.pictures) : null;
      parentPort.postMessage({ type: 'summary', summaries: readers.map((r) => r.summary(reference)) });
      for (const r of readers) r.close();
    }
  });
}

// ----------------------------------------------------------- main side ----
const loadAverage = () => Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in USER_HZ ticks
}

// Servers still running; a bench that dies on an error does not leave them behind.
const servers = new Set();
if (isMainThread) process.on('exit', () => { for (const child of servers) child.kill('SIGTERM'); });

async function startServer(build, options) {
  const args = ['serve', '--port', '0', '--modules', build.modules, '--examples', options.examples,
    '--panel-cfg', resolve(options.examples, options.panelCfg)];
  const child = spawn(build.panel, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  servers.add(child);
  child.once('exit', () => servers.delete(child));
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolveUrl, reject) => {
    createInterface({ input: child.stdout }).once('line', resolveUrl);
    child.once('exit', (code) => reject(new Error(`${build.panel} serve exited with ${code}: ${stderr}`)));
  });
  return {
    url: url.trim().replace(/\/?$/, '/'),
    pid: child.pid,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

async function api(base, path, body) {
  const response = await fetch(new URL(path, base), body === undefined ? {} : {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${text}`);
  return JSON.parse(text);
}

async function waitFor(condition, what, timeoutMs = 300000) {
  const deadline = now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (now() > deadline) throw new Error(`waited ${timeoutMs} ms for ${what}`);
    await sleep(20);
  }
}

function startWorkers(url, ids, threads) {
  const groups = Array.from({ length: Math.min(threads, ids.length) }, () => []);
  ids.forEach((id, i) => groups[i % groups.length].push(id));
  return groups.map((group) => {
    const worker = new Worker(new URL(import.meta.url), { workerData: { url, ids: group } });
    const handlers = new Map();
    const listeners = [];
    worker.on('message', (m) => {
      listeners.forEach((l) => l(m));
      handlers.get(m.type)?.(m);
    });
    const next = (type) => new Promise((r) => handlers.set(type, r));
    const opened = new Promise((resolveOpen, reject) => {
      handlers.set('open', resolveOpen);
      handlers.set('failed', (m) => reject(new Error(m.error)));
    });
    return { worker, next, listen: (l) => listeners.push(l), opened };
  });
}

// One click after another, spread over the play: each waits for the
// watcher's first message carrying the clicked placement from a later frame
// than the one it last saw before the POST.
async function clickThroughPlay(url, watcher, target, placements, expectedMs, isDone) {
  const latencies = [];
  let missed = 0;
  const spacing = (expectedMs * 0.8 - 1000) / clicksPerRun;
  const begin = now() + 1000;
  for (let i = 0; i < clicksPerRun && !isDone(); ++i) {
    const wait = begin + i * spacing - now();
    if (wait > 0) await sleep(wait);
    if (isDone()) break;
    const afterFrame = watcher.lastFrame;
    let resolveShown;
    const shown = new Promise((r) => { resolveShown = r; });
    watcher.onShown = (keys, frame, at) => {
      if (frame > afterFrame && keys.some((k) => placements.has(k))) resolveShown(at);
    };
    const sent = now();
    await api(url, '/api/click', target);
    const at = await Promise.race([shown, sleep(clickDeadlineMs).then(() => null)]);
    watcher.onShown = null;
    if (at === null) ++missed;
    else latencies.push(at - sent);
  }
  return { latencies, missed };
}

const percentile = (sorted, p) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)] : null);

async function measure(build, clients, options) {
  const server = await startServer(build, options);
  const workers = [];
  let watcher = null;
  try {
    const layout = await api(server.url, '/api/layout');
    const areas = layout.gauges[options.click.gauge]?.areas ?? [];
    if (!areas.some((a) => String(a.index) === String(options.click.area) || a.name === options.click.area))
      throw new Error(`${build.label}: ${options.click.gauge} has no area ${options.click.area}`);
    const placements = new Set(layout.placements.map((p, i) => [p, String(p.index ?? i)])
      .filter(([p]) => p.gauge === options.click.gauge).map(([, i]) => i));

    // Reader 0 watches the clicks on this thread; the rest in workers.
    let endedReaders = 0;
    const onEnd = () => { ++endedReaders; };
    if (clients > 0) {
      watcher = new Reader(server.url, 0, {
        onEnd,
        onPictures: (r, keys, frame, at) => r.onShown?.(keys, frame, at),
      });
      await watcher.opened;
    }
    const ids = Array.from({ length: Math.max(0, clients - 1) }, (_, i) => i + 1);
    workers.push(...startWorkers(server.url, ids, options.threads));
    for (const w of workers) w.listen((m) => { if (m.type === 'ended') onEnd(); });
    await Promise.all(workers.map((w) => w.opened));

    // The panel at rest (playing, nothing flown) with the readers connected.
    const loadBefore = loadAverage();
    const restFrom = cpuSeconds(server.pid);
    const restStart = now();
    await sleep(options.restMs);
    const restCpu = (cpuSeconds(server.pid) - restFrom) / ((now() - restStart) / 1000);

    const start = now();
    watcher?.start(start);
    for (const w of workers) w.worker.postMessage({ type: 'start', at: start });
    const cpuFrom = cpuSeconds(server.pid);
    const status = await api(server.url, '/api/scenario', { file: options.scenario });
    const framesTotal = status.scenario.frames_total;
    const expectedMs = (framesTotal / (status.rate || 18)) * 1000;

    let ended = false;
    // The play ends for the server when its scenario finishes, and for the
    // readers when each has seen that or been dropped.
    const allEnded = async () => endedReaders >= clients && (await api(server.url, '/api/control', {})).scenario?.finished;
    const clicking = watcher
      ? clickThroughPlay(server.url, watcher, options.click.target, placements, expectedMs,
        () => ended || watcher.closed)
      : Promise.resolve({ latencies: [], missed: 0 });
    await waitFor(allEnded, 'every reader to see the scenario end or be dropped');
    const playSeconds = (now() - start) / 1000;
    const cpuUsed = cpuSeconds(server.pid) - cpuFrom;
    const loadAfter = loadAverage();
    ended = true;
    const { latencies, missed } = await clicking;

    // Every reader has what was sent once it has been quiet a while; a
    // fresh hello then holds the final pictures.
    const quiet = workers.map((w) => { const q = w.next('quiet'); w.worker.postMessage({ type: 'quiet' }); return q; });
    if (watcher) await waitFor(() => watcher.closed || now() - watcher.lastMessageAt >= quietMs, 'a quiet stream');
    await Promise.all(quiet);
    let finalPictures = null;
    let finalFrame = null;
    if (clients > 0) {
      const reference = new Reader(server.url, 'reference');
      await reference.opened;
      finalPictures = Object.fromEntries([...reference.readAll()].map(([i, k]) => [i, k.whole ?? k.patches[0]]));
      finalFrame = reference.lastFrame;
      reference.close();
    }
    const summaries = [];
    if (watcher) summaries.push(watcher.summary(finalPictures ? referencePictures(finalPictures) : null));
    for (const w of workers) {
      const s = w.next('summary');
      w.worker.postMessage({ type: 'summary', pictures: finalPictures });
      summaries.push(...(await s).summaries);
    }
    watcher?.close();

    latencies.sort((a, b) => a - b);
    // Per second of the scenario at its own pace (frames / rate): on a busy
    // machine the play takes longer, the work for it does not.
    const scenarioSeconds = framesTotal / (status.rate || 18);
    // A dropped reader's rates are over the part of the scenario it followed.
    const followed = (s) => Math.max(1, s.scenario_frames_followed) / (status.rate || 18);
    const perClient = (key, wall) => (summaries.length
      ? summaries.reduce((n, s) => n + s[key] / (wall ? s.seconds : followed(s)), 0) / summaries.length : 0);
    const serverCpu = cpuUsed / scenarioSeconds;
    return {
      build: build.label,
      clients,
      load_average: [loadBefore, loadAfter],
      play_seconds: playSeconds,
      scenario_seconds: scenarioSeconds,
      scenario_frames: framesTotal,
      server_frames_per_second: framesTotal / playSeconds,
      final_frame: finalFrame,
      rest_cpu: restCpu,
      server_cpu_seconds: cpuUsed,
      server_cpu: serverCpu,
      server_cpu_of_wall: cpuUsed / playSeconds,
      server_cpu_per_client: clients ? serverCpu / clients : null,
      bytes_per_second: perClient('bytes'),
      bytes_per_wall_second: perClient('bytes', true),
      wire_bytes_per_second: perClient('wire_bytes'),
      messages_per_second: perClient('messages'),
      messages_per_wall_second: perClient('messages', true),
      median_message: summaries.length ? [...summaries.map((s) => s.median_message)].sort((a, b) => a - b)[summaries.length >> 1] : null,
      longest_gap_ms: summaries.length ? Math.max(...summaries.map((s) => s.longest_gap_ms)) : null,
      dropped: summaries.filter((s) => s.dropped).length,
      saw_end: summaries.filter((s) => s.finished).length,
      final_pictures: summaries.filter((s) => s.differing_pictures?.length === 0).length,
      fewest_frames_seen: summaries.length ? Math.min(...summaries.map((s) => s.scenario_frames_seen)) : null,
      deflate: summaries.some((s) => s.deflate),
      clicks: latencies.length,
      clicks_missed: missed,
      click_median_ms: percentile(latencies, 0.5),
      click_p99_ms: percentile(latencies, 0.99),
      click_max_ms: latencies.length ? latencies[latencies.length - 1] : null,
      click_latencies: latencies,
      readers: summaries,
    };
  } finally {
    for (const w of workers) await w.worker.terminate();
    await server.stop();
  }
}

// Several runs of one build and client count: the median of each figure,
// the worst of each check, the clicks pooled.
function combine(runs) {
  if (runs.length === 1) return runs[0];
  const median = (key) => {
    const v = runs.map((r) => r[key]).filter((x) => x !== null).sort((a, b) => a - b);
    return v.length ? v[(v.length - 1) >> 1] : null;
  };
  const latencies = runs.flatMap((r) => r.click_latencies).sort((a, b) => a - b);
  const combined = { ...runs[0], runs };
  for (const key of ['play_seconds', 'server_frames_per_second', 'rest_cpu', 'server_cpu_seconds', 'server_cpu',
    'server_cpu_of_wall', 'server_cpu_per_client', 'bytes_per_second', 'bytes_per_wall_second', 'wire_bytes_per_second',
    'messages_per_second', 'messages_per_wall_second', 'median_message']) combined[key] = median(key);
  Object.assign(combined, {
    load_average: [Math.min(...runs.flatMap((r) => r.load_average)), Math.max(...runs.flatMap((r) => r.load_average))],
    longest_gap_ms: runs[0].clients ? Math.max(...runs.map((r) => r.longest_gap_ms)) : null,
    dropped: Math.max(...runs.map((r) => r.dropped)),
    saw_end: Math.min(...runs.map((r) => r.saw_end)),
    final_pictures: Math.min(...runs.map((r) => r.final_pictures)),
    fewest_frames_seen: runs[0].clients ? Math.min(...runs.map((r) => r.fewest_frames_seen)) : null,
    clicks: latencies.length,
    clicks_missed: runs.reduce((n, r) => n + r.clicks_missed, 0),
    click_median_ms: percentile(latencies, 0.5),
    click_p99_ms: percentile(latencies, 0.99),
    click_max_ms: latencies.length ? latencies[latencies.length - 1] : null,
    click_latencies: latencies,
  });
  delete combined.readers;
  return combined;
}

// ------------------------------------------------------------- report ----
const goals = {
  bytes: 1 / 8, cpuPerClient: 1 / 3, clickMedianMs: 100, clickP99Ms: 250, gapMs: 250, idleCpu: 0.05, rate: 18,
};

function table(results, baseLabel) {
  const f = (v, d = 1) => (v === null || v === undefined ? '-' : Number(v).toFixed(d));
  const lines = [];
  const row = (cells) => lines.push(`| ${cells.join(' | ')} |`);
  const head = ['build', 'clients', 'MiB/s per client', 'of base', 'msgs/s', 'median msg KB', 'server CPU %',
    'per client %', 'of base', 'at rest %', 'frames/s served', 'longest gap ms', 'dropped', 'saw end', 'final pictures',
    'fewest frames seen', 'click median ms', 'click p99 ms', 'click max ms', 'load'];
  row(head);
  row(head.map(() => '---'));
  for (const r of results) {
    const base = results.find((b) => b.build === baseLabel && b.clients === r.clients);
    const ratio = (key) => (base && base[key] ? f(r[key] / base[key], 3) : '-');
    const n = r.clients;
    const watched = (v) => (n ? v : '-');
    row([r.build, n, watched(f(r.bytes_per_second / 1048576, 3)), watched(ratio('bytes_per_second')),
      watched(f(r.messages_per_wall_second)), watched(f(r.median_message / 1000)), f(r.server_cpu * 100),
      watched(f(r.server_cpu_per_client * 100)), n ? ratio('server_cpu_per_client') : ratio('server_cpu'),
      f(r.rest_cpu * 100), f(r.server_frames_per_second), watched(f(r.longest_gap_ms, 0)), watched(r.dropped),
      watched(`${r.saw_end}/${n}`), watched(`${r.final_pictures}/${n}`), watched(`${r.fewest_frames_seen}/${r.scenario_frames}`),
      watched(f(r.click_median_ms, 0)), watched(f(r.click_p99_ms, 0)),
      watched(r.clicks_missed ? `${f(r.click_max_ms, 0)} (${r.clicks_missed} of ${r.clicks + r.clicks_missed} unseen)` : f(r.click_max_ms, 0)),
      r.load_average.map((l) => f(l)).join('–')]);
  }
  return lines.join('\n');
}

function verdicts(results, baseLabel) {
  const out = [];
  for (const label of [...new Set(results.map((r) => r.build))].filter((l) => l !== baseLabel)) {
    const mine = results.filter((r) => r.build === label);
    const pass = (ok) => (ok ? 'yes' : 'NO');
    const one = mine.find((r) => r.clients === 1);
    const baseOne = results.find((r) => r.build === baseLabel && r.clients === 1);
    const checks = [];
    if (one && baseOne) {
      checks.push(`bytes ≤ 1/8 of base: ${pass(one.bytes_per_second <= baseOne.bytes_per_second * goals.bytes)}`);
      checks.push(`CPU per client ≤ 1/3 of base: ${pass(one.server_cpu_per_client <= baseOne.server_cpu_per_client * goals.cpuPerClient)}`);
    }
    const clicked = mine.filter((r) => r.clicks);
    if (clicked.length) {
      checks.push(`click median ≤ 100 ms: ${pass(clicked.every((r) => r.click_median_ms <= goals.clickMedianMs && !r.clicks_missed))}`);
      checks.push(`click p99 ≤ 250 ms: ${pass(clicked.every((r) => r.click_p99_ms <= goals.clickP99Ms && !r.clicks_missed))}`);
    }
    const watched = mine.filter((r) => r.clients > 0);
    if (watched.length) checks.push(`no gap > 250 ms: ${pass(watched.every((r) => r.longest_gap_ms <= goals.gapMs))}`);
    const ten = mine.find((r) => r.clients === 10);
    if (ten) checks.push(`10 clients, none dropped, all end on the final pictures: ${pass(!ten.dropped && ten.final_pictures === 10 && ten.saw_end === 10)}`);
    const none = mine.find((r) => r.clients === 0);
    if (none) checks.push(`no client < 5% of a core: ${pass(none.server_cpu < goals.idleCpu && none.rest_cpu < goals.idleCpu)}`);
    const twenty = mine.find((r) => r.clients === 20);
    if (twenty) {
      checks.push(`20 clients each see every frame at ~18/s: ${pass(twenty.fewest_frames_seen >= twenty.scenario_frames &&
        twenty.messages_per_wall_second >= goals.rate * 0.9)}`);
    }
    out.push(`${label}: ${checks.join('; ')}`);
  }
  return out.join('\n');
}

async function main() {
  const root = new URL('..', import.meta.url).pathname;
  const { values } = parseArgs({
    options: {
      panel: { type: 'string', multiple: true },
      modules: { type: 'string', multiple: true, default: [] },
      clients: { type: 'string', default: '0,1,10,20' },
      examples: { type: 'string', default: `${root}examples` },
      'panel-cfg': { type: 'string', default: 'airliner/panel.cfg' },
      scenario: { type: 'string', default: 'airliner/ils_approach.json' },
      // The no-smoking sign switch: the scenario sets it once at its start,
      // and each click flips it and its picture.
      click: { type: 'string', default: 'Caddervin:2' },
      runs: { type: 'string', default: '1' },
      threads: { type: 'string', default: '4' },
      'rest-ms': { type: 'string', default: '3000' },
      json: { type: 'string' },
      help: { type: 'boolean', default: false },
    },
  });
  if (values.help || !values.panel?.length) {
    console.log('usage: node tools/stream-bench.mjs --panel [LABEL=]PATH [--panel …] [--modules LABEL=DIR] ' +
      '[--clients 0,1,10,20] [--runs N] [--click GAUGE:AREA] [--json FILE]\nThe first --panel is the baseline of the ratios.');
    process.exit(values.help ? 0 : 2);
  }
  const modulesFor = Object.fromEntries(values.modules.map((m) => m.split('=')));
  const builds = values.panel.map((spec, i) => {
    const [label, path] = spec.includes('=') ? spec.split('=') : [`build${i}`, spec];
    const panel = resolve(path);
    return { label, panel, modules: resolve(modulesFor[label] ?? `${dirname(dirname(panel))}/gauges`) };
  });
  const [gauge, area] = values.click.split(':');
  const options = {
    examples: resolve(values.examples),
    panelCfg: values['panel-cfg'],
    scenario: values.scenario,
    threads: Number(values.threads),
    restMs: Number(values['rest-ms']),
    click: { gauge, area, target: { gauge, area: /^\d+$/.test(area) ? Number(area) : area } },
  };
  const counts = values.clients.split(',').map(Number);
  const runs = new Map();
  // Builds alternate within each client count, so that a busy spell of the
  // machine falls on both rather than on one.
  for (let run = 0; run < Number(values.runs); ++run) {
    for (const clients of counts) {
      for (const build of builds) {
        process.stderr.write(`${build.label}, ${clients} client(s), run ${run + 1}…\n`);
        const key = `${build.label}/${clients}`;
        runs.set(key, [...(runs.get(key) ?? []), await measure(build, clients, options)]);
      }
    }
  }
  const results = [...runs.values()].map(combine);
  results.sort((a, b) => a.clients - b.clients || builds.findIndex((x) => x.label === a.build) - builds.findIndex((x) => x.label === b.build));
  console.log(table(results, builds[0].label));
  console.log();
  console.log(verdicts(results, builds[0].label));
  if (values.json) {
    const { writeFileSync } = await import('node:fs');
    writeFileSync(values.json, `${JSON.stringify({ builds, results }, null, 1)}\n`);
  }
}

if (isMainThread) await main();
