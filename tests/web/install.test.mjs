// The page as an installed phone app: the browser finds the manifest and the worker installable; a
// second visit transfers almost nothing (the browser's own network events count the bytes); with the
// network gone after a first visit the game starts, plays the computer to a result and keeps its
// record, and online play shows the connection failure. The figures go to measurements.json.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  drag, newPhone, openGame, probe, recordMeasurements, SCENE, tap, titleShown, waitFor, withServerAndBrowser,
} from './harness.mjs';

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

// Bytes on the wire (headers and compressed bodies) of every request the phone made while `visit` ran,
// its service worker's own included, as the browser's network events report them; what the worker
// answered from its cache never left the phone and counts nothing.
async function bytesOf(context, visit) {
  const counted = { bytes: 0, requests: 0, files: [] };
  const pending = [];
  const onFinished = (request) => pending.push((async () => {
    const response = await request.response();
    if (!response || response.fromServiceWorker()) return;
    const sizes = await request.sizes();
    counted.bytes += sizes.responseHeadersSize + sizes.responseBodySize;
    counted.requests += 1;
    counted.files.push(new URL(request.url()).pathname);
  })());
  context.on('requestfinished', onFinished);
  try {
    await visit();
  } finally {
    context.off('requestfinished', onFinished);
  }
  await Promise.all(pending);
  return counted;
}

const workerReady = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  return navigator.serviceWorker.controller !== null;
});
const matchShown = (s) => s.scene === SCENE.PLAYER_TURN || s.scene === SCENE.OPPOSITE_TURN;
const gameErrors = (errors) => errors.filter((e) => !/WebSocket connection to|Failed to load resource/.test(e));

// Plays the person's side by the probe's suggested drags until the result panel shows (a match takes
// minutes at SwiftShader's pace on a busy machine).
async function playToResult(page) {
  const end = Date.now() + 420000;
  for (;;) {
    const state = await probe(page);
    if (state.scene === SCENE.GAME_END && state.groups.includes('GameEnd')) return state;
    assert.ok(Date.now() < end, `the match reached no result (last state ${JSON.stringify(state)})`);
    if (state.drag) {
      await drag(page, state.drag.from, state.drag.to);
      await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop', 10000).catch(() => {});
    } else {
      await page.waitForTimeout(150);
    }
  }
}

describe('installed on a phone', () => {
  let context;
  before(async () => {
    context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  });
  after(async () => context.close());

  test('the first visit installs, the second transfers almost nothing', async () => {
    let page;
    const first = await bytesOf(context, async () => {
      page = await context.newPage();
      await page.goto(`${server.url}?probe=1`);
      await waitFor(page, titleShown, 'the title menu');
      assert.ok(await page.evaluate(() => 'serviceWorker' in navigator), 'a secure context');
      await page.evaluate(() => navigator.serviceWorker.ready);  // its files are cached by now
    });

    // The browser's own checks: a valid manifest and nothing against installing (but the test's
    // browser profile, an incognito one, which never installs).
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'standalone');
    assert.deepEqual(parsed.icons.map((i) => i.sizes).sort(), ['192x192', '512x512']);
    const installability = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installability.installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
    await cdp.detach();
    await page.close();

    const second = await bytesOf(context, async () => {
      const again = await context.newPage();
      await again.goto(`${server.url}?probe=1`);
      await waitFor(again, titleShown, 'the title menu on the second visit');
      assert.ok(await workerReady(again), 'the worker answers the second visit');
      await again.waitForTimeout(1000);  // the worker's check for a new version of itself
      await again.close();
    });
    recordMeasurements({ firstVisitBytes: first.bytes, firstVisitRequests: first.requests,
      repeatVisitBytes: second.bytes, repeatVisitRequests: second.requests });
    // 1.5 MB until the review, the friend's QR code and the resumed connection came (1.57 MB); a page
    // built for size instead came back under it but spent 5× the time on a moving frame, so the bound
    // moved, not the page's speed (docs/performance.md, "In the browser").
    assert.ok(first.bytes <= 1.6e6, `a first visit of ${first.bytes} bytes`);
    // The full fonts wait until a text needs them: neither fetched nor precached.
    assert.deepEqual(first.files.filter((f) => f.endsWith('.otf')), [], 'no full font on the first visit');
    assert.ok(second.requests > 0 && second.bytes < 50000, `a second visit of ${second.bytes} bytes in ${second.requests} requests`);
  });

  test('with the network gone, single play works and keeps its record', async () => {
    await context.setOffline(true);
    try {
      const { page, errors } = await openGame(context, server.url);
      let state = await waitFor(page, titleShown, 'the title menu offline');
      await tap(page, state.controls.singlePlay);
      state = await waitFor(page, (s) => s.controls.dialogNo || matchShown(s), 'the tutorial offer or a match');
      if (!matchShown(state)) await tap(page, state.controls.dialogNo);
      await waitFor(page, matchShown, 'a match offline');
      const result = await playToResult(page);
      assert.equal(result.normal.win + result.normal.lose, 1, `one match booked (${JSON.stringify(result.normal)})`);
      await waitFor(page, (s) => !s.persisting, 'the save');

      // Online play without a network: the connection failure, as ever.
      await tap(page, result.controls.home);
      state = await waitFor(page, titleShown, 'the title menu');
      await tap(page, state.controls.multiPlay);
      state = await waitFor(page, (s) => s.scene === SCENE.TITLE && s.groups.includes('1BtnDialog') &&
        s.controls.dialogClose, 'the connection-failed dialog', 30000);
      await tap(page, state.controls.dialogClose);
      await waitFor(page, titleShown, 'the title again');

      await page.reload();
      state = await waitFor(page, titleShown, 'the title after an offline reload');
      assert.deepEqual(state.normal, result.normal, 'the record was kept');
      assert.deepEqual(gameErrors(errors), []);
      await page.close();
    } finally {
      await context.setOffline(false);
    }
  });
});

test('the first touch lets the sound play, and a hidden page is silent', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const { page } = await openGame(context, server.url);
  await waitFor(page, titleShown, 'the title menu');
  const audioState = () => page.evaluate(() => Module.SDL2?.audioContext?.state ?? 'none');
  // Headless Chromium lets the page sound at once, whatever its autoplay policy: silence it as a
  // phone's browser would before the first touch.
  assert.notEqual(await audioState(), 'none', 'the game opened its sound');
  await page.evaluate(() => Module.SDL2.audioContext.suspend());
  assert.equal(await audioState(), 'suspended');
  await tap(page, [0.5, 0.03]);  // the backdrop: no control there
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'suspended', null, { timeout: 5000 });
  await setHidden(false);
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  await context.close();
});
