// The workbench page in a real browser: what a panel builder does with it.
import assert from 'node:assert/strict';
import { request as httpRequest, createServer } from 'node:http';
import { rmSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  api, copyOfModules, examplesDir, frameNow, framesPass, launchBrowser, openPanel, startWorkbench, waitUntil,
} from './harness.mjs';

const panelCfg = `${examplesDir}/airliner/panel.cfg`;

// Sky pixels (blue over brown) down the middle column of a box of a page
// screenshot: the attitude indicator's horizon moves with the pitch.
async function skyPixels(page, box) {
  const shot = (await page.screenshot({ clip: box })).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.width;
    canvas.height = img.height;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const column = ctx.getImageData(Math.floor(img.width / 2), 0, 1, img.height).data;
    let sky = 0;
    for (let i = 0; i < column.length; i += 4) if (column[i + 2] > 150 && column[i] < 120) ++sky;
    return sky;
  }, shot);
}

// The page point at the middle of a gauge's named area.
async function areaPoint(page, gauge, areaName) {
  const layout = await page.evaluate(() => window.workbench.view.layout);
  const placement = layout.placements.find((p) => p.gauge === gauge);
  const area = layout.gauges[gauge].areas.find((a) => a.name === areaName);
  const panel = await page.locator('#panel').boundingBox();
  const z = await page.evaluate(() => window.workbench.view.zoom);  // the page fits the panel to its space
  const sx = placement.width / placement.gauge_width, sy = placement.height / placement.gauge_height;
  return {
    x: panel.x + (placement.x + (area.x + area.width / 2) * sx) * z,
    y: panel.y + (placement.y + (area.y + area.height / 2) * sy) * z,
  };
}

const selectedSpeed = async (base) => (await api(base, '/api/state')).body.gauges.Marrowick.elements[17].text;

// Waits until the page has shown the panel's frame `frame` (or a later one)
// with every picture of it decoded.
async function pageShows(page, frame) {
  await page.waitForFunction((f) => window.workbench.status().frame >= f &&
    window.workbench.view.settled, frame, { timeout: 60000 });
}

function rawRequest(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = httpRequest(url, { method, headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

describe('workbench in the browser', () => {
  let server, browser, page;
  before(async () => {
    server = await startWorkbench(['--panel-cfg', panelCfg, '--examples', examplesDir]);
    // The tests set the flight state themselves; the follower would fly it on.
    await api(server.url, '/api/control', { follow: false });
    browser = await launchBrowser();
    page = await openPanel(browser.context, server.url);
    await page.selectOption('#zoom', '1');  // the picture checks count pixels at the panel's own size
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('the page loads and shows every gauge of the window', async () => {
    const layout = (await api(server.url, '/api/layout')).body;
    const shown = await page.$$eval('#panel canvas', (all) => all.map((c) => [c.dataset.gauge, c.dataset.version > 0]));
    assert.deepEqual(shown, layout.placements.map((p) => [p.gauge, true]));
    assert.equal(await page.textContent('#connection'), 'live');
  });

  test('clicking AP1 lights its lamp and logs its event', async () => {
    // The lamp icon shows its lit picture (1) while the autopilot is engaged.
    const lamp = async () => (await api(server.url, '/api/state')).body.gauges.Marrowick.elements[4].value === 1;
    assert.equal(await lamp(), false);
    const { x, y } = await areaPoint(page, 'Marrowick', 'AP1 button');
    await page.mouse.move(x, y);
    assert.match(await page.textContent('#hover'), /Marrowick · AP1 button — Auto Pilot Panel — autopilot_toggle \(65580\)/);
    await page.mouse.click(x, y);
    await page.waitForSelector('#events li[data-event="65580"][data-gauge="Marrowick"]');
    assert.match(await page.textContent('#events li[data-event="65580"]'), /Marrowick autopilot_toggle \(65580\)$/);
    await waitUntil(lamp, 'the AP1 lamp to light');
  });

  test('holding the speed knob steps the readout until released, or until the page lets go', async () => {
    await api(server.url, '/api/set', { selected_speed: 200 });
    await waitUntil(async () => (await selectedSpeed(server.url)) === '200', 'the readout to show 200');
    const { x, y } = await areaPoint(page, 'Marrowick', 'speed knob, right half');
    await page.mouse.move(x, y);
    await page.mouse.down();
    await waitUntil(async () => Number(await selectedSpeed(server.url)) >= 205, 'the held knob to step the readout past 205');
    const released = page.waitForResponse((r) => r.url().endsWith('/api/release'));
    await page.mouse.up();
    assert.equal((await released).status(), 200);
    await framesPass(server.url, 2);  // the frame of the last step has been shown
    const held = Number(await selectedSpeed(server.url));
    await framesPass(server.url, 20);
    assert.equal(Number(await selectedSpeed(server.url)), held, 'released: no more steps');

    // A tab closed with the button down sends no mouse-up; the hold ends by
    // itself once its lease runs out: the readout then stays put for 20
    // frames, longer than the lease at the panel's rate.
    const other = await openPanel(browser.context, server.url);
    const point = await areaPoint(other, 'Marrowick', 'speed knob, right half');
    await other.mouse.move(point.x, point.y);
    await other.mouse.down();
    await waitUntil(async () => Number(await selectedSpeed(server.url)) > held + 1, 'the second tab to hold the knob');
    await other.close();
    let stopped = NaN;
    await waitUntil(async () => {
      const before = Number(await selectedSpeed(server.url));
      await framesPass(server.url, 20);
      stopped = Number(await selectedSpeed(server.url));
      return stopped === before;
    }, 'the lost hold to end');
    assert.ok(stopped > held);
  });

  test('editing pitch moves the standby attitude indicator', async () => {
    const box = await page.locator('#panel canvas[data-gauge="Orlenbay"]').boundingBox();
    const row = page.locator('#variables tr[data-name="pitch"] input[type=number]');
    await api(server.url, '/api/set', { pitch: 0 });
    await pageShows(page, (await frameNow(server.url)) + 1);
    await waitUntil(async () => (await row.inputValue()) === '0', 'the pitch field to show 0');
    const level = await skyPixels(page, box);
    const sent = page.waitForResponse((r) => r.url().endsWith('/api/set'));
    await row.fill('15');
    await row.press('Enter');
    assert.equal((await sent).status(), 200);
    await pageShows(page, (await frameNow(server.url)) + 1);
    const noseUp = await skyPixels(page, box);
    assert.ok(Math.abs(noseUp - level) > 5, `sky pixels ${level} at pitch 0, ${noseUp} at pitch 15`);
  });

  test('an idle panel sends no picture data', async () => {
    const idle = await browser.context.newPage();
    const frames = [];
    idle.on('websocket', (ws) => ws.on('framereceived', (f) => frames.push(String(f.payload))));
    await idle.goto(server.url);
    await idle.waitForFunction(() => document.querySelectorAll('#panel canvas').length > 0);
    assert.ok(frames[0].includes('"pictures"'), 'the first message carries the pictures');
    // Once what the last test changed has been drawn, only keep-alives
    // (status alone) come: wait for a run of them spanning 54 frames, three
    // seconds at the panel's rate.
    const statusOnly = (f) => { const m = JSON.parse(f); return m.type === 'update' && Object.keys(m).length === 2 && m.status; };
    const frameOf = (f) => JSON.parse(f).status.frame;
    await waitUntil(() => {
      let quiet = frames.length;
      while (quiet > 1 && statusOnly(frames[quiet - 1])) --quiet;
      return quiet < frames.length && frameOf(frames.at(-1)) >= frameOf(frames[quiet]) + 54;
    }, 'an idle panel to send keep-alives only for 54 frames');
    await idle.close();
  });

  test('two tabs see the same state', async () => {
    const other = await openPanel(browser.context, server.url);
    await page.check('#night');
    await other.waitForFunction(() => document.getElementById('night').checked);
    await page.uncheck('#night');
    await other.waitForFunction(() => !document.getElementById('night').checked);
    const heading = page.locator('#variables tr[data-name="heading"] input[type=number]');
    await heading.fill('123');
    await heading.press('Enter');
    await other.waitForFunction(
      () => document.querySelector('#variables tr[data-name="heading"] input[type=number]').value === '123');
    await other.close();
  });

  test('requests from another site or under another host name are refused', async () => {
    const before = (await api(server.url, '/api/layout')).body;
    const { next } = (await api(server.url, '/api/state')).body;
    const port = new URL(server.url).port;
    // A page served from elsewhere tries a simple cross-site post and the stream.
    const foreign = createServer((req, res) => res.end('<!doctype html><title>elsewhere</title>'));
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    const foreignPage = await browser.context.newPage();
    await foreignPage.goto(`http://localhost:${foreign.address().port}/`);
    const outcome = await foreignPage.evaluate(async (target) => {
      const post = await fetch(`${target}api/click`, {
        method: 'POST', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' },
        body: JSON.stringify({ gauge: 'Gorsemere', area: 1 }),
      }).then(() => 'sent', () => 'failed');
      const stream = await new Promise((resolve) => {
        const ws = new WebSocket(`${target.replace('http', 'ws')}api/stream`);
        ws.onmessage = () => resolve('message');
        ws.onerror = () => resolve('refused');
        ws.onclose = () => resolve('refused');
      });
      return { post, stream };
    }, server.url);
    await foreignPage.close();
    foreign.close();
    assert.equal(outcome.stream, 'refused');
    const state = (await api(server.url, `/api/state?since=${next}`)).body;
    assert.equal(state.key_events.filter((k) => k.gauge === 'Gorsemere').length, 0, 'the foreign click did nothing');

    const cases = [
      { headers: { Origin: 'http://evil.example' }, status: 403 },
      { headers: { Host: `evil.example:${port}` }, status: 403 },
      { headers: { Host: `127.0.0.1:${port}`, Origin: `http://127.0.0.1:${port}` }, status: 200 },
    ];
    for (const c of cases) {
      const reply = await rawRequest(`${server.url}api/layout`, { headers: c.headers });
      assert.equal(reply.status, c.status, JSON.stringify(c.headers));
      if (c.status !== 200) assert.match(reply.text, /^\{"error":"[^\n]*"\}\n$/);
    }
    assert.deepEqual((await api(server.url, '/api/layout')).body.gauges, before.gauges);
  });

  test('reading the state from another page takes nothing away from it', async () => {
    const { next } = (await api(server.url, '/api/state')).body;
    await api(server.url, '/api/click', { gauge: 'Gorsemere', area: 1 });
    const foreign = createServer((req, res) => res.end('<!doctype html><title>elsewhere</title>'));
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    const foreignPage = await browser.context.newPage();
    await foreignPage.goto(`http://localhost:${foreign.address().port}/`);
    const seen = await foreignPage.evaluate(async (target) => {
      const image = await new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve('loaded');
        img.onerror = () => resolve('error');
        img.src = `${target}api/state`;
      });
      const opaque = await fetch(`${target}api/state`, { mode: 'no-cors' }).then((r) => r.type, () => 'blocked');
      return { image, opaque };
    }, server.url);
    await foreignPage.close();
    foreign.close();
    assert.equal(seen.image, 'error');
    const events = (await api(server.url, `/api/state?since=${next}`)).body.key_events;
    assert.deepEqual(events.map((k) => [k.gauge, k.name, k.count]), [['Gorsemere', 'parking_brake_toggle', 1]]);
    const twice = [(await api(server.url, '/api/state')).body, (await api(server.url, '/api/state')).body];
    assert.deepEqual(twice[1].key_events, twice[0].key_events, 'a read without a cursor takes nothing away');
    const reply = await rawRequest(`${server.url}api/state`);
    assert.equal(reply.headers['cross-origin-resource-policy'], 'same-origin');
    assert.equal(reply.headers['x-content-type-options'], 'nosniff');
  });

  test('bad requests get a one-line error and change nothing', async () => {
    const before = (await api(server.url, '/api/state')).body;
    const json = { 'Content-Type': 'application/json' };
    const cases = [
      ['/api/click', json, '{"gauge":"Nowhere","area":1}', 404],
      ['/api/click', json, '{"gauge":"Marrowick","area":99}', 404],
      ['/api/set', json, '{"no_such_variable":1}', 404],
      ['/api/set', json, '{"heading":"north"}', 400],
      ['/api/set', json, '{"heading":10, "pitch":"steep"}', 400],
      ['/api/click', json, '{"gauge":', 400],
      ['/api/click', { 'Content-Type': 'text/plain' }, '{"gauge":"Marrowick","area":2}', 415],
      ['/api/set', json, `{"heading":${' '.repeat(2 << 20)}1}`, 413],
      ['/api/frames', json, '{"count":1}', 409],
      ['/api/scenario', json, '{"file":"../../etc/passwd"}', 404],
      ['/api/scenario', json, '{"scenario":{"panel":["Marrowick","Unknown"],"steps":[]}}', 409],
      ['/api/scenario', json, '{"scenario":{"steps":[{"unload":"Marrowick"}]}}', 409],
      ['/api/nothing', json, '{}', 404],
    ];
    for (const [path, headers, body, status] of cases) {
      const reply = await rawRequest(`${server.url}${path.slice(1)}`, { method: 'POST', headers, body });
      assert.equal(reply.status, status, `${path} ${body.slice(0, 60)}`);
      assert.match(reply.text, /^\{"error":"[^\n]*"\}\n$/, `${path} ${body.slice(0, 60)}`);
    }
    const after = (await api(server.url, `/api/state?since=${before.next}`)).body;
    assert.deepEqual(after.key_events, []);
    assert.equal(after.gauges.Marrowick.elements.length, before.gauges.Marrowick.elements.length);
    const layout = (await api(server.url, '/api/layout')).body;
    const heading = (await api(server.url, '/api/set', { heading: 123 })).body;
    assert.equal(heading['81'], 123, 'the refused heading change left the last good value');
    assert.ok(layout.scenarios.includes('airliner/ils_approach.json'));
  });

  test('a scenario from the examples plays on the served panel with its timeline', async () => {
    await page.selectOption('#scenario-list', 'autopilot_course.json');
    await page.click('#scenario-play');
    await page.waitForFunction(() => window.workbench.status().scenario?.finished, null, { timeout: 60000 });
    const status = await page.evaluate(() => window.workbench.status().scenario);
    assert.equal(status.error, '');
    assert.equal(status.frames_done, status.frames_total);
    assert.match(await page.textContent('#notices'), /autopilot_course\.json finished/);
  });

  test('after a played scenario and clicks the page shows the server\'s pictures, pixel for pixel', async () => {
    await page.selectOption('#scenario-list', 'airliner/ils_approach.json');
    await page.click('#scenario-play');
    await page.waitForFunction(() => window.workbench.status().scenario?.name === 'airliner/ils_approach.json' &&
      window.workbench.status().frame > 0);
    // Clicks while it plays, and after.
    for (const area of [1, 2, 3]) await api(server.url, '/api/click', { gauge: 'Marrowick', area });
    await page.waitForFunction(() => window.workbench.status().scenario?.finished, null, { timeout: 120000 });
    for (const area of [1, 2]) await api(server.url, '/api/click', { gauge: 'Marrowick', area });
    const { frame } = (await api(server.url, '/api/frames', { count: 2 })).body;
    await pageShows(page, frame);
    // Paused, nothing moves: the page shows the latest pictures.
    const differing = await page.evaluate(async () => {
      const { view } = window.workbench;
      const out = {};
      for (let i = 0; i < view.layout.placements.length; ++i) {
        const shown = await view.pictureData(i);
        const served = await createImageBitmap(await (await fetch(`/api/picture?placement=${i}`)).blob());
        const canvas = Object.assign(document.createElement('canvas'), { width: served.width, height: served.height });
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.drawImage(served, 0, 0);
        const expected = ctx.getImageData(0, 0, served.width, served.height);
        let count = 0;
        if (expected.width !== shown.width || expected.height !== shown.height) count = -1;
        else for (let k = 0; k < expected.data.length; ++k) if (expected.data[k] !== shown.data[k]) ++count;
        out[`${i} ${view.layout.placements[i].gauge}`] = count;
      }
      return out;
    });
    await api(server.url, '/api/control', { playing: true });
    assert.equal(Object.keys(differing).length, (await api(server.url, '/api/layout')).body.placements.length);
    assert.deepEqual(Object.entries(differing).filter(([, n]) => n !== 0), [], 'placements whose picture differs');
  });
});

describe('hot reload', () => {
  let server, browser, page, modules;
  before(async () => {
    modules = copyOfModules();
    server = await startWorkbench(['Marrowick', 'Tovarine', 'Orlenbay'], { modules });
    browser = await launchBrowser();
    page = await openPanel(browser.context, server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    rmSync(modules, { recursive: true, force: true });
  });

  const serials = async () => Object.fromEntries(
    Object.entries((await api(server.url, '/api/layout')).body.gauges).map(([g, v]) => [g, v.serial]));

  test('the inspector lists what the gauges read, and every variable on request', async () => {
    const shown = () => page.$$eval('#variables tr', (rows) => rows.filter((r) => !r.hidden).map((r) => r.dataset.name));
    let names = await shown();
    assert.ok(names.includes('pitch') && names.includes('selected_speed'), names.join());
    assert.ok(!names.includes('wind_speed'), 'no gauge here reads the wind');
    await page.check('#all-variables');
    assert.ok((await shown()).includes('wind_speed'));
    await page.uncheck('#all-variables');
    await page.fill('#variable-filter', 'wind');  // a search looks through them all
    assert.deepEqual((await shown()).sort(), ['wind_direction', 'wind_speed']);
    await page.fill('#variable-filter', '');
  });

  test('a touched module is reloaded alone, keeping the variables', async () => {
    await api(server.url, '/api/set', { heading: 77 });
    const before = await serials();
    const now = new Date();
    utimesSync(join(modules, 'Marrowick.so'), now, new Date(now.getTime() + 5000));
    await page.waitForFunction(() => /Marrowick reloaded/.test(document.getElementById('notices').textContent),
      null, { timeout: 60000 });
    const after = await serials();
    assert.notEqual(after.Marrowick, before.Marrowick);
    assert.equal(after.Tovarine, before.Tovarine);
    assert.equal(after.Orlenbay, before.Orlenbay);
    assert.equal((await api(server.url, '/api/state')).body.frame > 0, true);
    assert.equal(await page.inputValue('#variables tr[data-name="heading"] input[type=number]'), '77');
  });

  test('a module that fails to load is reported and the old one keeps running', async () => {
    const before = await serials();
    writeFileSync(join(modules, 'Tovarine.so'), 'not a library');  // written in place, over the old one
    await page.waitForFunction(() => /Tovarine was not reloaded/.test(document.getElementById('notices').textContent),
      null, { timeout: 60000 });
    assert.deepEqual(await serials(), before);
    const reply = await api(server.url, '/api/set', { heading: 200 });
    assert.equal(reply.status, 200);
    const state = (await api(server.url, '/api/state')).body;
    assert.ok(state.gauges.Tovarine, 'Tovarine still runs');
  });
});
