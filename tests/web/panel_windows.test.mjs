// A whole panel.cfg on the workbench page: a tab per window, one state for
// all of them, and Reset with its preset menu.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, examplesDir, launchBrowser, openPanel, startWorkbench, waitUntil } from './harness.mjs';

const samplePanel = `${examplesDir}/sample_panel/panel.cfg`;

describe('every window of a panel configuration', () => {
  let server, browser, page;
  before(async () => {
    server = await startWorkbench(['--panel-cfg', samplePanel, '--examples', examplesDir]);
    await api(server.url, '/api/control', { follow: false });  // the tests set the flight state themselves
    browser = await launchBrowser();
    page = await openPanel(browser.context, server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const shownGauges = () => page.$$eval('#panel canvas', (all) => all.filter((c) => !c.hidden).map((c) => c.dataset.gauge));

  test('a tab per window shows that window alone', async () => {
    const layout = (await api(server.url, '/api/layout')).body;
    assert.equal(layout.windows.length, 8);
    const tabs = await page.$$eval('#window-tabs button', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(tabs, layout.windows.map((w) => w.title || w.section));
    assert.equal(tabs[0], 'Main Panel');
    assert.equal(tabs[7], 'VCockpit01');
    assert.deepEqual(await shownGauges(), layout.windows[0].placements.map((p) => p.gauge));

    await page.click('#window-tabs button:text("Standby Attitude")');
    await page.waitForSelector('#panel[data-window="Window03"]');
    assert.deepEqual(await shownGauges(), ['Sellamoor', 'Orlenbay']);
    await page.selectOption('#zoom', '1');
    const size = await page.locator('#panel').boundingBox();
    assert.equal(Math.round(size.width), layout.windows[3].width);
    await page.selectOption('#zoom', 'fit');
    const fitted = await page.locator('#panel').boundingBox();
    const space = await page.locator('#panel-area').boundingBox();
    assert.ok(fitted.width <= space.width && fitted.height <= space.height, 'Fit keeps the window inside its space');
    assert.equal(await page.getAttribute('#window-tabs button.active', 'title'), 'Window03');
    // Each window has its own background picture; a number past the list has none.
    const background = await fetch(new URL('/api/background/3.png', server.url));
    assert.equal(background.status, 200);
    assert.equal(background.headers.get('content-type'), 'image/png');
    assert.equal((await fetch(new URL('/api/background/8.png', server.url))).status, 404);
  });

  test('one altitude moves the tape in every window that shows it', async () => {
    const pictures = () => page.$$eval('#panel canvas[data-gauge="Ilvarett"], #panel canvas[data-gauge="Halvenor"]',
      (all) => all.map((c) => c.dataset.version));
    const before = await pictures();
    assert.equal(before.length, 3, 'Halvenor once, Ilvarett in a window and a cockpit screen');
    await api(server.url, '/api/set', { altitude: 23500 });
    // Hidden windows' pictures follow too: every one changes.
    await page.waitForFunction((old) => {
      const now = [...document.querySelectorAll('#panel canvas[data-gauge="Ilvarett"], #panel canvas[data-gauge="Halvenor"]')];
      return now.every((c, i) => c.dataset.version !== old[i]);
    }, before);
  });

  test('Reset starts the panel afresh and the preset menu chooses its start state', async () => {
    const lamp = async () => (await api(server.url, '/api/state')).body.gauges.Marrowick.elements[4].value;
    const resets = () => page.$$eval('#notices .notice.reset', (n) => n.length);
    await api(server.url, '/api/click', { gauge: 'Marrowick', area: 'AP1 button' });
    await waitUntil(async () => (await lamp()) === 1, 'the AP1 lamp to light');
    await api(server.url, '/api/set', { pitch: 9 });
    const pitch = '#variables tr[data-name="pitch"] input[type=number]';
    await page.waitForFunction((sel) => document.querySelector(sel)?.value === '9', pitch);

    const before = await resets();
    await page.click('#reset');
    await page.waitForFunction((n) => document.querySelectorAll('#notices .notice.reset').length > n, before);
    await page.waitForFunction((sel) => document.querySelector(sel)?.value === '0', pitch);
    assert.equal(await lamp(), 0, 'the autopilot panel starts over');
    await page.waitForSelector('#named tr[data-name="ilsbtn"]');

    await page.selectOption('#preset-list', 'cruise');
    await page.waitForFunction(() => window.workbench.status().preset === 'cruise');
    await page.waitForFunction((sel) => document.querySelector(sel)?.value === '-2.5', pitch);
    assert.equal((await api(server.url, '/api/control', {})).body.preset, 'cruise');
  });

  test('a scenario ends paused on its last frame, continues on request, and Reset forgets it', async () => {
    await page.selectOption('#scenario-list', 'pfd_cruise.json');
    await page.click('#scenario-play');
    await page.waitForFunction(() => window.workbench.status().scenario?.finished, null, { timeout: 60000 });
    const status = (await api(server.url, '/api/control', {})).body;
    assert.equal(status.playing, false);
    assert.equal(status.scenario.error, '');
    assert.equal(status.frame, status.scenario.frames_done);
    assert.equal((await api(server.url, '/api/state')).body.frame, status.frame, 'the last frame stays on show');

    // Ticked "continue": played again on the panel as it is, from that frame on.
    await page.check('#scenario-continue');
    await page.click('#scenario-play');
    await page.waitForFunction((first) => {
      const s = window.workbench.status();
      return s.scenario?.finished && s.frame > first;
    }, status.frame, { timeout: 60000 });
    const again = (await api(server.url, '/api/control', {})).body;
    assert.equal(again.scenario.error, '');
    assert.equal(again.frame, status.frame + again.scenario.frames_done);
    await page.uncheck('#scenario-continue');

    await page.click('#reset');
    await page.waitForFunction(() => window.workbench.status().scenario === null);
    assert.equal((await api(server.url, '/api/control', {})).body.preset, 'cruise', 'the chosen preset stays');
  });
});

describe('a cockpit screen', () => {
  let server, browser;
  before(async () => {
    server = await startWorkbench(['--panel-cfg', samplePanel]);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('/panel shows the named window alone, filling the screen', async () => {
    const page = await browser.context.newPage();
    await page.goto(new URL('/panel?window=Window03', server.url).href);
    await page.waitForSelector('#panel[data-window="Window03"]');
    assert.ok(await page.locator('#toolbar').isHidden());
    assert.ok(await page.locator('#side').isHidden());
    assert.ok(await page.locator('#window-tabs').isHidden());
    const panel = await page.locator('#panel').boundingBox();
    const viewport = page.viewportSize();
    assert.ok(Math.abs(panel.width - viewport.width) <= 1 || Math.abs(panel.height - viewport.height) <= 1,
      `the window fills one side of the screen: ${panel.width}×${panel.height} in ${viewport.width}×${viewport.height}`);
    await page.close();
  });
});
