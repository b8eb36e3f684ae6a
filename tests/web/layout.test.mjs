// The workbench as a panel builder's tool: gauges moved and resized on the
// page and saved into panel.cfg, changes on disk, and a session recorded as
// a scenario that `panel run` replays to the same state.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, afterEach, before, describe, test } from 'node:test';
import {
  api, examplesDir, launchBrowser, modulesDir, openPanel, panelExecutable, startWorkbench, temporaryFolder,
} from './harness.mjs';

// Waits for a condition, against a generous deadline.
async function until(what, condition, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Lines of `after` that differ from `before`.
function changedLines(before, after) {
  const a = before.split('\n'), b = after.split('\n');
  assert.equal(a.length, b.length, 'no line added or removed');
  return b.filter((line, i) => line !== a[i]);
}

describe('layout editing', () => {
  let browser, server, page, folder, cfg;
  const original = readFileSync(`${examplesDir}/sample_panel/panel.cfg`, 'utf8');
  const placement = async (index) => (await api(server.url, '/api/layout')).body.windows[0].placements[index];

  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser?.close(); });
  // Each test on a copy of the sample panel.cfg of its own.
  const open = async () => {
    folder = temporaryFolder('workbench-layout-');
    cfg = join(folder, 'panel.cfg');
    copyFileSync(`${examplesDir}/sample_panel/panel.cfg`, cfg);
    server = await startWorkbench(['--panel-cfg', cfg]);
    page = await openPanel(browser.context, server.url);
    await page.selectOption('#zoom', '1');  // moves measured in the panel's own pixels
    await page.check('#edit-layout');
  };
  // A point of the shown window on the page, at the page's zoom.
  const at = async (x, y) => {
    const box = await page.locator('#panel').boundingBox();
    const z = await page.evaluate(() => window.workbench.view.zoom);
    return [box.x + x * z, box.y + y * z];
  };
  afterEach(async () => {
    await page?.close();
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test('drag and resize, then save: one line of panel.cfg changes', async () => {
    await open();
    // Kestrovel, gauge01 of Window00, stands at 395,10 300x300: moved 20 right.
    await page.mouse.move(...await at(545, 160));
    await page.mouse.down();
    await page.mouse.move(...await at(555, 160), { steps: 3 });
    await page.mouse.move(...await at(565, 160), { steps: 3 });
    await page.mouse.up();
    await until('the move', async () => (await placement(1)).x === 415);
    await page.waitForFunction(() => window.workbench.view.layout.placements[1].x === 415);
    // Its corner handle 30 to the right: the proportions are kept.
    await page.mouse.move(...await at(415 + 297, 10 + 297));
    await page.mouse.down();
    await page.mouse.move(...await at(415 + 312, 10 + 300), { steps: 3 });
    await page.mouse.move(...await at(415 + 327, 10 + 303), { steps: 3 });
    await page.mouse.up();
    await until('the resize', async () => (await placement(1)).width === 330);
    assert.equal((await placement(1)).height, 330);
    assert.equal(readFileSync(cfg, 'utf8'), original, 'nothing written before Save');

    await page.click('#save-layout');
    await until('the save', () => readFileSync(cfg, 'utf8') !== original);
    const lines = changedLines(original, readFileSync(cfg, 'utf8'));
    assert.equal(lines.length, 1);
    assert.match(lines[0], /^gauge01=Kestrovel!Kestrovel,\s*415,\s*10,\s*330,\s*330\s*$/);
    assert.equal(readFileSync(`${cfg}.bak`, 'utf8'), original);
  });

  test('save without an edit leaves the file byte-identical', async () => {
    await open();
    const saved = page.waitForResponse((r) => r.url().endsWith('/api/save'));
    await page.click('#save-layout');
    assert.equal((await saved).status(), 200);
    assert.equal(readFileSync(cfg, 'utf8'), original);
    assert.equal(existsSync(`${cfg}.bak`), false);
  });

  test('a change on disk over edits is announced and refuses the save', async () => {
    await open();
    await page.mouse.click(...await at(545, 160));  // selects Kestrovel
    await page.keyboard.press('ArrowRight');
    await until('the nudge', async () => (await placement(1)).x === 396);
    const outside = original.replace('position=7', 'position=8');
    writeFileSync(cfg, outside);
    await page.waitForSelector('#reload-layout:not([hidden])');
    assert.match(await page.textContent('#layout-status'), /changed on disk/);
    const refused = await api(server.url, '/api/save', {});
    assert.equal(refused.status, 409);
    assert.equal(readFileSync(cfg, 'utf8'), outside, 'the refused save wrote nothing');

    await page.click('#reload-layout');
    await page.waitForSelector('#reload-layout[hidden]', { state: 'attached' });
    assert.equal((await placement(1)).x, 395, 'the edit was dropped');
    assert.equal((await api(server.url, '/api/save', {})).status, 200);
    assert.equal(readFileSync(cfg, 'utf8'), outside);
  });
});

describe('recording', () => {
  let browser, server, folder;
  before(async () => {
    browser = await launchBrowser();
    folder = temporaryFolder('workbench-recording-');
    server = await startWorkbench(['Marrowick', 'Orlenbay']);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    rmSync(folder, { recursive: true, force: true });
  });

  test('a recorded session replays with panel run to the same dump', async () => {
    const page = await openPanel(browser.context, server.url);
    await page.click('#record');
    await page.waitForFunction(() => window.workbench.status().recording);
    await api(server.url, '/api/set', { altitude: 7000, pitch: 4 });
    // AP1 on Marrowick, clicked on the page.
    const layout = (await api(server.url, '/api/layout')).body;
    const p = layout.placements.find((q) => q.gauge === 'Marrowick');
    const area = layout.gauges.Marrowick.areas.find((a) => a.name === 'AP1 button');
    const box = await page.locator('#panel').boundingBox();
    const z = await page.evaluate(() => window.workbench.view.zoom);
    const sx = (p.width / p.gauge_width) * z, sy = (p.height / p.gauge_height) * z;
    await page.mouse.click(box.x + p.x * z + (area.x + area.width / 2) * sx, box.y + p.y * z + (area.y + area.height / 2) * sy);
    const startFrame = (await api(server.url, '/api/control', {})).body.frame;
    await until('a few frames', async () => (await api(server.url, '/api/control', {})).body.frame > startFrame + 5);
    await api(server.url, '/api/control', { playing: false });
    const download = page.waitForEvent('download');
    await page.click('#record');
    const file = join(folder, 'recorded.json');
    await (await download).saveAs(file);
    const state = (await api(server.url, '/api/state')).body;

    const { stdout } = await promisify(execFile)(panelExecutable, ['run', '--modules', modulesDir, file]);
    const dumps = stdout.trim().split('\n').map((line) => JSON.parse(line));
    const replayed = dumps.at(-1);
    assert.equal(replayed.dump, 'recorded');
    assert.equal(replayed.frame, state.frame);
    assert.deepEqual(replayed.gauges, state.gauges);
    assert.deepEqual(replayed.named, state.named);
    assert.equal(state.gauges.Marrowick.elements[4].value, 1, 'the AP1 lamp the click lit');
    await page.close();
  });
});
