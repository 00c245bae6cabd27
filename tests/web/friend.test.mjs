// Playing a friend from two phones, through a relay the test starts: phone A makes a code, its QR code
// on the screen reads back (zbarimg) as the page's own ?join= link, phone B opens that link and goes
// straight into A's room; they play to a result, both ask for a rematch and play again.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { drag, launchBrowser, newPhone, openGame, outDir, probe, tap, waitFor } from './harness.mjs';
import { startRelay } from './processes.mjs';

const SCENE = { TITLE: 0, PLAYER_TURN: 1, OPPOSITE_TURN: 2, GAME_END: 3, CONNECTING: 4 };
const titleShown = (s) => s.scene === SCENE.TITLE && s.groups.includes('TitleMenu') && s.inputEnabled &&
  s.launches > 0 && s.singlePlayTextAlpha > 0.999;
const inMatch = (s) => s.scene === SCENE.PLAYER_TURN || s.scene === SCENE.OPPOSITE_TURN;
const resultShown = (s) => s.scene === SCENE.GAME_END && s.groups.includes('GameEnd');

let relay;
before(async () => {
  relay = await startRelay(outDir);
});
after(async () => relay?.stop());

let browsers = [];
afterEach(async () => {
  await Promise.all(browsers.map((b) => b.close().catch(() => {})));
  browsers = [];
});

async function phone(query = '') {
  const browser = await launchBrowser();
  browsers.push(browser);
  const context = await newPhone(browser);
  return openGame(context, relay.url, query);
}

// Plays the phone's side by touch until its result is shown.
async function playToResult(page) {
  const end = Date.now() + 300000;
  let state = await probe(page);
  while (Date.now() < end && !resultShown(state)) {
    if (state.drag) {
      await drag(page, state.drag.from, state.drag.to);
      await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop to be taken', 10000)
        .catch(() => {});
    } else {
      await page.waitForTimeout(150);
    }
    state = await probe(page);
  }
  assert.ok(resultShown(state), `a result (scene ${state.scene})`);
  return state;
}

const matches = (s) => s.online.win + s.online.lose;

test('a friend opens the ?join= link of a code, they play, rematch and play again; the QR code is the link', async () => {
  const a = await phone();
  let state = await waitFor(a.page, titleShown, 'the title menu');
  await tap(a.page, state.controls.friendPlay);
  state = await waitFor(a.page, (s) => s.controls.friendCreate, 'the friend dialog');
  await tap(a.page, state.controls.friendCreate);
  state = await waitFor(a.page, (s) => s.friendCode.length === 6 && s.friendLink, 'the code and its link', 30000);
  const code = state.friendCode;
  assert.equal(state.friendLink, `${new URL(relay.url).origin}/?join=${code}`, 'the link is the page\'s own');
  assert.ok(state.controls.friendShare, 'Share is offered');
  const picture = path.join(outDir, 'friend-code.png');
  await a.page.screenshot({ path: picture });
  const read = execFileSync('zbarimg', ['--raw', '-q', picture], { stdio: ['ignore', 'pipe', 'ignore'] });
  assert.equal(read.toString().trim(), state.friendLink, 'the QR code on A\'s screen reads as the link');

  // B opens the link: once its title is up it joins A's room without a tap.
  const b = await phone(`&join=${code.toLowerCase()}`);
  await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the match to begin', 60000)));
  await Promise.all([playToResult(a.page), playToResult(b.page)]);

  // Both ask for a rematch: a new match in the same room.
  for (const p of [a, b]) {
    const shown = await waitFor(p.page, (s) => s.controls.rematch, 'Rematch on the result panel');
    await tap(p.page, shown.controls.rematch);
  }
  await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the rematch to begin', 60000)));
  const [endA, endB] = await Promise.all([playToResult(a.page), playToResult(b.page)]);
  assert.equal(matches(endA), matches(endB));
  assert.ok(matches(endA) <= 2 && endA.online.win === endB.online.lose, `records ${JSON.stringify([endA.online, endB.online])}`);
  assert.deepEqual([...a.errors, ...b.errors], []);
});
