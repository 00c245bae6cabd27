// The web build in headless Chromium as a phone: the page loads and draws its title, a whole match
// against Normal is played by touch, the record survives a reload, the tutorial runs to its end,
// and "?lang=ja" shows Japanese. Figures measured on the way go to build/web-test/measurements.json.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  drag, newPhone, openGame, probe, recordMeasurements, root, SCENE, screenshot, tap, titleShown, waitFor, withServerAndBrowser,
} from './harness.mjs';

const gameText = (locale) =>
  JSON.parse(fs.readFileSync(path.join(root, 'assets', 'locales', locale, 'GameText.json'), 'utf8'));

// These pages come from the plain file server, which has no relay: the browser reports the failed
// WebSocket of single play's player-count notice (it asks the page's relay who is online), and that
// report is the browser's, not the game's.
const gameErrors = (errors) => errors.filter((e) => !/^WebSocket connection to '[^']*\/relay' failed/.test(e));

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

test('the page loads without console errors and draws the title', async () => {
  const context = await newPhone(browser);
  const { page, errors, started } = await openGame(context, server.url);
  const first = await waitFor(page, (s) => s.frames > 0, 'the first frame');
  const firstFrameMs = Date.now() - started;
  const state = await waitFor(page, titleShown, 'the title menu');
  const titleMs = Date.now() - started;
  assert.equal(state.singlePlayText, gameText('en').SINGLE_PLAY);

  // Drawn, not only running: the play button is blue where its label is not, the sky is dark, and
  // the title word is white.
  const shot = await screenshot(page, 'title.png');
  assert.equal(shot.width, 1080, 'the canvas is drawn at the device pixel ratio');
  const [bx, by] = state.controls.singlePlay;
  const button = shot.pixel(bx - 0.37, by);
  assert.ok(button.b > 200 && button.r < 120, `play button colour ${JSON.stringify(button)}`);
  const sky = shot.pixel(0.5, 0.01);
  assert.ok(sky.r < 60 && sky.g < 60 && sky.b < 70, `background colour ${JSON.stringify(sky)}`);
  let white = 0;
  for (let x = 0.15; x < 0.85; x += 0.01) {
    const p = shot.pixel(x, 0.245);
    if (p.r > 230 && p.g > 230 && p.b > 230) ++white;
  }
  assert.ok(white > 5, `the title word is drawn (${white} white samples)`);
  assert.deepEqual(gameErrors(errors), []);
  recordMeasurements({ firstFrameMs, titleMs, firstFrameAt: first.frames });
  await context.close();
});

test('?lang=ja shows Japanese', async () => {
  const context = await newPhone(browser);
  const { page, errors } = await openGame(context, server.url, '&lang=ja');
  // The texts switch once the Japanese table is read.
  const state = await waitFor(page, (s) => titleShown(s) && s.singlePlayText === gameText('ja').SINGLE_PLAY,
    'the title menu in Japanese', 20000);
  assert.notEqual(state.singlePlayText, gameText('en').SINGLE_PLAY);
  await screenshot(page, 'title-ja.png');
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});

describe('a match against Normal by touch', () => {
  let context;
  let page;
  let errors;
  let record;
  before(async () => {
    context = await newPhone(browser);
    ({ page, errors } = await openGame(context, server.url));
  });
  after(async () => context.close());

  test('is played by touch drags to a result', async () => {
    let state = await waitFor(page, titleShown, 'the title menu');
    assert.equal(state.launches, 1);
    await tap(page, state.controls.singlePlay);
    // Before the first match the game offers the tutorial: not now.
    state = await waitFor(page, (s) => s.controls.dialogNo, 'the tutorial offer');
    await tap(page, state.controls.dialogNo);

    const frameTimes = [];
    let frameWorkMs = 0;
    let drags = 0;
    let shotTaken = false;
    const end = Date.now() + 240000;
    while (Date.now() < end) {
      state = await probe(page);
      if (state.scene === SCENE.GAME_END && state.groups.includes('GameEnd')) break;
      if (state.drag) {
        await drag(page, state.drag.from, state.drag.to);
        ++drags;
        await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop to be taken', 10000)
          .catch(() => {});  // a drop that did not land is simply tried again
        if (drags === 3 && !shotTaken) {
          // The match screen: the picture for the README and its frame times.
          await page.waitForTimeout(1500);
          frameTimes.push(...await page.evaluate(() => new Promise((resolve) => {
            const times = [];
            let last = performance.now();
            const tick = (now) => {
              times.push(now - last);
              last = now;
              if (times.length < 180) requestAnimationFrame(tick); else resolve(times.slice(1));
            };
            requestAnimationFrame(tick);
          })));
          frameWorkMs = (await probe(page)).frameWorkMedianMs;
          await screenshot(page, 'match.png');
          shotTaken = true;
        }
      } else {
        await page.waitForTimeout(150);
      }
    }
    assert.ok(state.scene === SCENE.GAME_END && state.groups.includes('GameEnd'),
      `the match reached a result (last state ${JSON.stringify(state)})`);
    assert.ok(drags >= 3, `the person's side moved by touch (${drags} drags)`);
    await screenshot(page, 'result.png');
    record = state.normal;
    assert.deepEqual(gameErrors(errors), []);

    frameTimes.sort((a, b) => a - b);
    const at = (q) => frameTimes[Math.min(frameTimes.length - 1, Math.floor(q * frameTimes.length))];
    recordMeasurements({
      matchDrags: drags,
      matchFrameMedianMs: Number(at(0.5).toFixed(1)),
      matchFrameP95Ms: Number(at(0.95).toFixed(1)),
      matchFrameWorkMedianMs: Number(frameWorkMs.toFixed(1)),
      longestSearchRunMs: Number(state.longestWorkerRunMs.toFixed(1)),
      result: record,
    });
  });

  test('its record survives a reload', async () => {
    assert.ok(record, 'the match ran');
    await waitFor(page, (s) => !s.persisting, 'the save to reach the browser storage');
    await page.reload();
    const state = await waitFor(page, titleShown, 'the title menu after the reload');
    assert.equal(state.launches, 2, 'the launch count was kept');
    assert.deepEqual(state.normal, record);
    // A match was started before: no tutorial offer this time.
    await tap(page, state.controls.singlePlay);
    await waitFor(page, (s) => s.scene === SCENE.PLAYER_TURN || s.scene === SCENE.OPPOSITE_TURN,
      'a match without the tutorial offer');
    assert.deepEqual(gameErrors(errors), []);
  });
});

test('the tutorial runs to its end by taps', async () => {
  const context = await newPhone(browser);
  const { page, errors } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  await tap(page, state.controls.tutorial);
  await waitFor(page, (s) => s.scene === SCENE.TUTORIAL, 'the tutorial');
  let taps = 0;
  const end = Date.now() + 180000;
  while (Date.now() < end) {
    state = await probe(page);
    if (titleShown(state)) break;
    if (state.tutorialHint) {
      await tap(page, [0.5, 0.5]);
      ++taps;
      await waitFor(page, (s) => !s.tutorialHint, 'the tap to be taken', 10000).catch(() => {});
      if (taps === 2) await screenshot(page, 'tutorial.png');
    } else {
      await page.waitForTimeout(150);
    }
  }
  assert.ok(titleShown(state), `the tutorial ended on the title (last state ${JSON.stringify(state)})`);
  assert.ok(taps >= 7, `every page was tapped through (${taps} taps)`);
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});

// A 390-px phone: the result panel fits the screen, and "View board" puts it aside until the next
// touch, wherever it lands (here where "Next game" was), which starts nothing.
test('the result panel on a 390-px phone, and View board', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const { page, errors } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  await tap(page, state.controls.singlePlay);
  state = await waitFor(page, (s) => s.controls.dialogNo, 'the tutorial offer');
  await tap(page, state.controls.dialogNo);
  // A hint on the first turn of the person's: the Very Hard search, off the page's frames.
  state = await waitFor(page, (s) => s.drag && s.controls.hint, 'the person\'s turn');
  await tap(page, state.controls.hint);
  await waitFor(page, (s) => s.hintsUsed === 1, 'the hint shown', 10000);
  await screenshot(page, 'hint-390.png');
  const end = Date.now() + 240000;
  while (Date.now() < end) {
    state = await probe(page);
    if (state.scene === SCENE.GAME_END && state.groups.includes('GameEnd')) break;
    if (state.drag) {
      await drag(page, state.drag.from, state.drag.to);
      await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop to be taken', 10000)
        .catch(() => {});
    } else {
      await page.waitForTimeout(150);
    }
  }
  assert.ok(state.scene === SCENE.GAME_END && state.groups.includes('GameEnd'), 'the match reached a result');
  await page.waitForTimeout(700);
  state = await probe(page);
  const [l, t, r, b] = state.layout.panels['GameEnd/Card'];
  const [sl, st, sr, sb] = state.layout.safe;
  assert.ok(l >= sl && t >= st && r <= sr && b <= sb, `the result card [${[l, t, r, b]}] fits the screen`);
  await screenshot(page, 'result-390.png');
  const record = state.normal;
  const nextGame = state.controls.nextGame;
  await tap(page, state.controls.viewBoard);
  state = await waitFor(page, (s) => !s.groups.includes('GameEnd'), 'the board without the panel', 5000);
  await page.waitForTimeout(600);
  await screenshot(page, 'result-390-view-board.png');
  await tap(page, nextGame);
  state = await waitFor(page, (s) => s.groups.includes('GameEnd') && s.scene === SCENE.GAME_END,
    'the panel back', 5000);
  await page.waitForTimeout(600);
  state = await probe(page);
  assert.equal(state.scene, SCENE.GAME_END);
  assert.deepEqual(state.normal, record, 'the touch that brought the panel back started nothing');
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});
