// The figures of a phone on a slow mobile network (1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip)
// with a CPU four times slower than this machine's: the time from asking for the page to the title's
// first frame and to the title menu, on a first visit and on a second. Measured, not judged: they go to
// build/web-test/measurements.json (docs/performance.md quotes them).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newPhone, probe, recordMeasurements, titleShown, withServerAndBrowser } from './harness.mjs';

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

async function slowVisit(context) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const started = Date.now();
  await page.goto(`${server.url}?probe=1`);
  let firstFrameMs = null;
  const end = Date.now() + 120000;
  while (Date.now() < end) {
    const state = await probe(page);
    if (state && state.frames > 0 && firstFrameMs === null) firstFrameMs = Date.now() - started;
    if (state && titleShown(state)) break;
    await page.waitForTimeout(50);
  }
  const titleMs = Date.now() - started;
  assert.ok(firstFrameMs !== null && titleShown(await probe(page)), 'the title came up');
  await page.evaluate(() => navigator.serviceWorker.ready);
  await cdp.detach();
  await page.close();
  return { firstFrameMs, titleMs };
}

test('the title on a slow phone network, first and second visit', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const first = await slowVisit(context);
  const second = await slowVisit(context);
  recordMeasurements({
    slowFirstVisitFirstFrameMs: first.firstFrameMs, slowFirstVisitTitleMs: first.titleMs,
    slowRepeatVisitFirstFrameMs: second.firstFrameMs, slowRepeatVisitTitleMs: second.titleMs,
  });
  await context.close();
});
