// A shared match opened from its link on a phone (390 x 844, touch), with no server keeping it: the
// review shows the match at its start, ▶ taps play its moves out one by one to the last, where the
// verdict is the match's end, the verdicts came from the search worker, off the page's thread, and Copy
// gives the page's own link to the match. A
// damaged link shows why over the title, and nothing else happens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newPhone, openGame, recordMeasurements, screenshot, tap, titleShown, waitFor, withServerAndBrowser,
} from './harness.mjs';

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

// Six moves; with the fifth PLAYER leaves ENEMY's diagonal open, and ENEMY completes it (the same
// match as tests/game/ReviewTest.cpp's).
const CODE = 'IAAUo1aVOzX';
const gameErrors = (errors) => errors.filter((e) => !/^WebSocket connection to '[^']*\/relay' failed/.test(e));

test('a ?match= link opens its review, and ▶ steps to the last move', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const { page, errors } = await openGame(context, server.url, `&match=${CODE}`);
  let state = await waitFor(page, (s) => s.review.open && s.groups.includes('Review') && !s.groups.includes('TitleMenu'),
    'the review');
  assert.equal(state.review.steps, 6);
  assert.equal(state.review.position, 0);
  assert.equal(state.review.step, 'Start');
  await page.waitForTimeout(700);
  await screenshot(page, 'review-start.png');
  for (let move = 1; move <= 6; ++move) {
    await tap(page, state.review.next);
    state = await waitFor(page, (s) => s.review.position === move && !s.review.playing, `move ${move} played`, 15000);
  }
  assert.equal(state.review.step, 'Move 6 / 6');
  assert.equal(state.review.verdict, 'You lost');
  await tap(page, state.review.previous);
  state = await waitFor(page, (s) => s.review.position === 5 && s.review.verdict === 'You lose in 1',
    'the verdict of the move before the end', 15000);
  await screenshot(page, 'review-turning-move.png');
  // Copy puts the page's own link to the match on the clipboard.
  await tap(page, state.review.copy);
  await page.waitForFunction(() => Module.lastCopiedLink !== undefined, null, { timeout: 5000 });
  const link = await page.evaluate(() => Module.lastCopiedLink);
  assert.equal(link, `${server.url.replace(/\/$/, '')}/?match=${CODE}`);
  const answered = await page.evaluate(() => Module.searchesAnswered || 0);
  assert.ok(answered >= 5, `the search worker answered the positions (${answered})`);
  recordMeasurements({
    reviewLongestSearchMs: await page.evaluate(() => Module.longestSearchMs || 0),
    loadAverage: (await import('node:os')).loadavg()[0],
  });
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});

test('a damaged ?match= link shows why over the title, and nothing else', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const { page, errors } = await openGame(context, server.url, `&match=${CODE.slice(0, -1)}B`);
  const state = await waitFor(page, (s) => s.groups.includes('1BtnDialog'), 'the message');
  assert.equal(state.review.open, false);
  assert.ok(!state.groups.includes('Review'));
  await tap(page, state.controls.dialogClose);
  await waitFor(page, (s) => titleShown(s) && !s.groups.includes('1BtnDialog'), 'the title menu', 10000);
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});

test('the review fits a 360-px-wide phone', async () => {
  const context = await newPhone(browser, { width: 360, height: 740, scale: 3 });
  const { page, errors } = await openGame(context, server.url, `&match=${CODE}`);
  const state = await waitFor(page, (s) => s.review.open && !s.groups.includes('TitleMenu'), 'the review');
  await page.waitForTimeout(2500);  // the title's fade-out, at SwiftShader's pace
  await screenshot(page, 'review-360.png');
  for (const name of ['previous', 'next', 'bar', 'copy']) {
    const [x, y] = state.review[name];
    assert.ok(x > 0 && x < 1 && y > 0 && y < 1, `${name} on the screen (${state.review[name]})`);
  }
  assert.deepEqual(gameErrors(errors), []);
  await context.close();
});
