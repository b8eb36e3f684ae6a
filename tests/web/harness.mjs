// Starting the workbench and a browser for the tests and the screenshot.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export const panelExecutable = process.env.PANEL_EXECUTABLE ?? new URL('../../build/bin/panel', import.meta.url).pathname;
export const modulesDir = process.env.GAUGE_MODULES_DIR ?? new URL('../../build/gauges', import.meta.url).pathname;
export const examplesDir = process.env.EXAMPLES_DIR ?? new URL('../../examples', import.meta.url).pathname;
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

export function temporaryFolder(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

// A copy of the built modules that a test may touch or break.
export function copyOfModules() {
  const dir = temporaryFolder('workbench-modules-');
  for (const file of readdirSync(modulesDir).filter((f) => f.endsWith('.so')))
    copyFileSync(join(modulesDir, file), join(dir, file));
  return dir;
}

// Starts `panel serve` on a free port; resolves once it prints its URL.
// `maxFiles` limits the descriptors the process may hold.
export async function startWorkbench(args, { modules = modulesDir, maxFiles } = {}) {
  const command = [panelExecutable, 'serve', '--port', '0', '--modules', modules, ...args];
  if (maxFiles) command.unshift('prlimit', `--nofile=${maxFiles}:${maxFiles}`, '--');
  const child = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`panel serve exited with ${code}: ${stderr}`)));
  });
  return {
    url,
    pid: child.pid,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
    },
  };
}

export async function api(base, path, body, headers = {}) {
  const response = await fetch(new URL(path, base), {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? headers : { 'Content-Type': 'application/json', ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

// Tests wait for what they can observe, never for a fixed time: a busy
// machine only makes them take longer. Polls `condition` (async) until it
// holds and gives what it gave; fails naming `what` after a generous deadline.
export async function waitUntil(condition, what, { timeout = 60000, interval = 20 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`waited ${timeout} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

// The served panel's frame number.
export async function frameNow(base) {
  return (await api(base, '/api/control', {})).body.frame;
}

// Resolves once the served panel has run `count` frames more: the panel's
// own clock, which a busy machine slows but never hurries.
export async function framesPass(base, count) {
  const start = await frameNow(base);
  await waitUntil(async () => (await frameNow(base)) >= start + count, `${count} frames after frame ${start}`);
}

// Headless Chromium with a profile of its own, thrown away at close.
export async function launchBrowser() {
  const profile = temporaryFolder('workbench-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width: 1700, height: 1000 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until every gauge picture has arrived.
export async function openPanel(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => {
    const pictures = [...document.querySelectorAll('#panel canvas')];
    return pictures.length > 0 && pictures.every((c) => c.dataset.version > 0) && window.workbench.view.settled;
  });
  return page;
}
