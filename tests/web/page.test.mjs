// The page as a panel builder uses it: frequencies as pilots say them,
// refused edits put back, a held knob folded in the event log, sliders on
// round steps, the night background and the favicon.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { api, launchBrowser, openPanel, startWorkbench, waitUntil } from './harness.mjs';

// Waits for a condition, against a generous deadline.
const until = (what, condition) => waitUntil(condition, what);

// The texts a gauge shows, from the dump of GET /api/state.
async function texts(url, gauge) {
  const state = (await api(url, '/api/state')).body;
  return state.gauges[gauge].elements.filter((e) => !e.hidden && e.text).map((e) => e.text.trim());
}

describe('the workbench page', () => {
  let server, browser, page;
  const missing = [];
  before(async () => {
    server = await startWorkbench(['Kestrovel', 'Marrowick', 'Orlenbay']);
    await api(server.url, '/api/control', { follow: false });
    browser = await launchBrowser();
    browser.context.on('response', (r) => { if (r.status() === 404) missing.push(r.url()); });
    page = await openPanel(browser.context, server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const frequencyField = () => page.locator('#variables tr[data-name="nav1_frequency"] input');

  test('a frequency is typed and shown as pilots say it', async () => {
    await frequencyField().fill('110.95');
    await frequencyField().press('Enter');
    await until('the navigation display showing 110.95', async () => (await texts(server.url, 'Kestrovel')).includes('110.95'));
    await page.locator('#variable-filter').focus();  // the field no longer has the user's typing
    await until('the field showing the panel\'s frequency', async () => (await frequencyField().inputValue()) === '110.95');
  });

  test('a refused value puts the panel\'s value back in the field', async () => {
    await frequencyField().fill('110.957');
    await frequencyField().press('Enter');
    await until('the field back at 110.95', async () => (await frequencyField().inputValue()) === '110.95');
    assert.ok((await texts(server.url, 'Kestrovel')).includes('110.95'), 'the panel is unchanged');

    const named = page.locator('#named tr[data-name="sbyloc"] input');
    await named.waitFor();
    const before = await named.inputValue();
    await named.fill('1.5');
    await named.press('Enter');
    await until('the named variable back at its value', async () => (await named.inputValue()) === before);
  });

  test('the same event again folds into one line with its count', async () => {
    for (let i = 0; i < 3; ++i) await api(server.url, '/api/click', { gauge: 'Marrowick', area: 'AP1 button' });
    const line = page.locator('#events li[data-gauge="Marrowick"]').first();
    await until('three AP1 presses on one line', async () => (await line.getAttribute('data-count')) === '3');
    assert.match(await line.textContent(), /autopilot_toggle \(\d+\) ×3$/);
    assert.equal(await page.locator('#events li[data-gauge="Marrowick"]').count(), 1);
  });

  test('sliders step on round values', async () => {
    const step = (name) => page.locator(`#variables tr[data-name="${name}"] input[type=range]`).getAttribute('step');
    await page.check('#all-variables');
    assert.equal(await step('altitude'), '100');
    assert.equal(await step('heading'), '1');
    await page.uncheck('#all-variables');
  });

  test('night dims the window background too', async () => {
    const background = () => page.locator('#panel').evaluate((p) => p.style.backgroundImage);
    assert.match(await background(), /night=0/);
    const day = Buffer.from(await (await fetch(new URL('/api/background/0.png?night=0', server.url))).arrayBuffer());
    await page.check('#night');
    await until('the night background on the page', async () => /night=1/.test(await background()));
    const night = Buffer.from(await (await fetch(new URL('/api/background/0.png?night=1', server.url))).arrayBuffer());
    assert.notDeepEqual(night, day);
    await page.uncheck('#night');
    await until('the day background again', async () => /night=0/.test(await background()));
  });

  test('nothing the page asks for is missing, the favicon included', async () => {
    const icon = await fetch(new URL('/favicon.svg', server.url));
    assert.equal(icon.status, 200);
    assert.equal(icon.headers.get('content-type'), 'image/svg+xml');
    assert.deepEqual(missing, []);
  });
});

describe('the page on any screen', () => {
  let server, browser, page;
  before(async () => {
    server = await startWorkbench(['Marrowick']);
    await api(server.url, '/api/control', { follow: false, playing: false });
    browser = await launchBrowser();
    page = await openPanel(browser.context, server.url);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const headingBug = async () => (await texts(server.url, 'Marrowick'))[0];
  const selectedHeading = async () => (await api(server.url, '/api/state')).body.gauges.Marrowick.elements[22].text;

  test('the Areas outline numbers and names every area', async () => {
    await page.check('#areas');
    const layout = await page.evaluate(() => window.workbench.view.layout);
    const labels = await page.$$eval('#overlay text', (ts) => ts.map((t) => t.textContent));
    const legend = await page.$$eval('#area-legend span', (ss) => ss.map((s) => s.textContent));
    const areas = layout.gauges.Marrowick.areas;
    assert.equal(labels.length, areas.length);
    areas.forEach((a, i) => {
      assert.ok(labels[i] === `${a.index} ${a.name}` || (labels[i] === String(a.index) && legend.includes(`Marrowick ${a.index} ${a.name}`)),
        `area ${a.index} "${a.name}": label "${labels[i]}"`);
    });
    await page.uncheck('#areas');
  });

  test('the wheel over a knob turns it a click per notch', async () => {
    const layout = await page.evaluate(() => window.workbench.view.layout);
    const p = layout.placements[0];
    const area = layout.gauges.Marrowick.areas.find((a) => a.name === 'heading knob, left half');
    const panel = await page.locator('#panel').boundingBox();
    const z = await page.evaluate(() => window.workbench.view.zoom);
    const sx = p.width / p.gauge_width;
    await page.mouse.move(panel.x + (p.x + (area.x + area.width / 2) * sx) * z, panel.y + (p.y + (area.y + area.height / 2) * sx) * z);
    await api(server.url, '/api/frames', { count: 1 });
    const before = Number(await selectedHeading());
    await page.mouse.wheel(0, -100);  // one notch up: the right half's event
    await page.mouse.wheel(0, -100);
    await until('two notches taken', async () => {
      await api(server.url, '/api/frames', { count: 1 });
      return Number(await selectedHeading()) === (before + 2) % 360;
    });
    await page.mouse.wheel(0, 100);
    await until('one notch back', async () => {
      await api(server.url, '/api/frames', { count: 1 });
      return Number(await selectedHeading()) === (before + 1) % 360;
    });
    assert.ok(await headingBug() !== undefined);
  });

  test('the side panel folds away and Fit uses the space it leaves', async () => {
    const fitted = async () => (await page.locator('#panel').boundingBox()).width;
    const withSide = await fitted();
    await page.click('#sidebar');
    await until('the side panel hidden', async () => page.locator('#side').isHidden());
    await until('the panel grown into the space', async () => (await fitted()) >= withSide);
    await page.click('#sidebar');
    await until('the side panel back', async () => page.locator('#side').isVisible());
  });
});

describe('served beyond loopback', () => {
  let server, browser;
  before(async () => {
    server = await startWorkbench(['--host', '0.0.0.0', 'Orlenbay']);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('the printed address carries a token; without it every request is refused', async () => {
    const printed = new URL(server.url);
    const token = printed.searchParams.get('token');
    assert.match(token ?? '', /^[0-9a-f]{32}$/);
    const bare = new URL('/api/state', printed);
    assert.equal((await fetch(bare)).status, 403);
    assert.equal((await fetch(bare, { headers: { Cookie: 'panel_token=0123456789abcdef0123456789abcdef' } })).status, 403);
    assert.equal((await fetch(bare, { headers: { Cookie: `panel_token=${token}` } })).status, 200);
  });

  test('a browser opened at the printed address keeps the token and is served, stream included', async () => {
    const page = await openPanel(browser.context, server.url);  // waits for the pictures of the stream
    const cookies = await browser.context.cookies(server.url);
    assert.ok(cookies.some((c) => c.name === 'panel_token' && c.httpOnly));
    await page.goto(new URL('/', server.url).href);  // the address without the token: the cookie suffices
    await page.waitForFunction(() => [...document.querySelectorAll('#panel canvas')].some((c) => c.dataset.version > 0));
    await page.close();
  });
});
