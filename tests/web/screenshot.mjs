// Makes the README's picture of the workbench:
//   node tests/web/screenshot.mjs [docs/images/workbench.png]
// (after building; serves examples/airliner/panel.cfg, plays the ILS
// approach for a few seconds, outlines the click areas and photographs the page).
import { examplesDir, launchBrowser, openPanel, startWorkbench } from './harness.mjs';

const output = process.argv[2] ?? new URL('../../docs/images/workbench.png', import.meta.url).pathname;
const server = await startWorkbench(['--panel-cfg', `${examplesDir}/airliner/panel.cfg`, '--examples', examplesDir]);
const browser = await launchBrowser();
try {
  const page = await openPanel(browser.context, server.url);
  await page.selectOption('#scenario-list', 'airliner/ils_approach.json');
  await page.click('#scenario-play');
  await page.waitForFunction(() => window.workbench.status().scenario?.frames_done > 400, null, { timeout: 60000 });
  await page.click('#play');
  await page.selectOption('#zoom', '0.75');
  await page.check('#areas');
  await page.hover('#panel', { position: { x: 480, y: 47 } });
  await page.waitForTimeout(300);
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  await server.stop();
}
