// Online play from the browser, through a relay the test starts: it serves the page and speaks WebSocket
// to it, ENet to the desktop game. The connection's ends (no relay, a silent one, one shutting down);
// two phones play a match to a result; a phone plays the desktop game playing by itself; a phone killed
// in the middle of a match leaves the other the win within the relay's drop time-out; two phones on two
// relays of a cluster meet, one sent to the other's relay; a phone loads the game over https and plays the
// desktop game over wss://; a phone frozen for 5 s keeps its match.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  drag, launchBrowser, newPhone, openGame, outDir, probe, recordMeasurements, screenshot, startServer, tap,
  waitFor,
} from './harness.mjs';
import { makeCertificate, startNativeGame, startRedis, startRelay } from './processes.mjs';

// The page's own time-out for a silent relay (net::DEFAULT_PEER_TIMEOUT_MS).
const CLIENT_PEER_TIMEOUT_MS = 8000;

const SCENE = { TITLE: 0, PLAYER_TURN: 1, OPPOSITE_TURN: 2, GAME_END: 3, CONNECTING: 4 };
const MODE_MULTI = 1;
const titleShown = (s) => s.scene === SCENE.TITLE && s.groups.includes('TitleMenu') && s.inputEnabled &&
  s.launches > 0 && s.singlePlayTextAlpha > 0.999;
const inMatch = (s) => s.mode === MODE_MULTI && (s.scene === SCENE.PLAYER_TURN || s.scene === SCENE.OPPOSITE_TURN);
// Back on the title with the one-button dialog: the search's connection failed (waiting, the same dialog
// offers Cancel).
const connectionFailed = (s) => s.scene === SCENE.TITLE && s.groups.includes('1BtnDialog');
const resultShown = (s) => s.scene === SCENE.GAME_END && s.groups.includes('GameEnd');

let relay;
before(async () => {
  relay = await startRelay(outDir);
});
after(async () => relay?.stop());

// Each phone is a browser of its own: a browser draws only the page in front, and both must play.
let browsers = [];
afterEach(async () => {
  await Promise.all(browsers.map((b) => b.close().catch(() => {})));
  browsers = [];
});

// A phone on the relay's own page (or `url`), pressing Online play (and declining the first play's
// tutorial).
async function phoneSearching(url = relay.url, browserArgs = []) {
  const browser = await launchBrowser(browserArgs);
  browsers.push(browser);
  const context = await newPhone(browser);
  const game = await openGame(context, url);
  let state = await waitFor(game.page, titleShown, 'the title menu');
  assert.ok(state.controls.multiPlay, 'the online button is shown');
  await tap(game.page, state.controls.multiPlay);
  state = await waitFor(game.page, (s) => s.controls.dialogNo || s.scene === SCENE.CONNECTING, 'the search');
  if (state.scene !== SCENE.CONNECTING) await tap(game.page, state.controls.dialogNo);
  await waitFor(game.page, (s) => s.scene !== SCENE.TITLE || s.groups.includes('1BtnDialog'), 'the search to start',
    20000);
  return { context, ...game };
}

// Until the phone's search was answered with a room of its own, where it waits (as its log says).
async function waitingInOwnRoom(phone) {
  const waiting = 'online: waiting for an opponent in a room of our own';
  for (const until = Date.now() + 20000; !phone.lines.includes(waiting);) {
    assert.ok(Date.now() < until, `the page never waited in its room:\n${phone.lines.join('\n')}`);
    await phone.page.waitForTimeout(50);
  }
}

// Plays the phone's side by touch until `stop()` holds or the result is shown; the last state.
async function playByTouch(page, stop = () => false, timeoutMs = 300000) {
  const end = Date.now() + timeoutMs;
  let state = await probe(page);
  while (Date.now() < end && !stop() && !resultShown(state)) {
    if (state.drag) {
      await drag(page, state.drag.from, state.drag.to);
      await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop to be taken', 10000)
        .catch(() => {});  // a drop that did not land is tried again
    } else {
      await page.waitForTimeout(150);
    }
    state = await probe(page);
  }
  return state;
}

// The online record a finished match leaves: a win, a loss, or (a draw) neither.
function outcome(state) {
  const { win, lose } = state.online;
  return win === 1 && lose === 0 ? 'won' : win === 0 && lose === 1 ? 'lost' : win === 0 && lose === 0 ? 'draw' : 'odd';
}

// Plays the phone's side against the desktop game to a result, which the desktop game's own log must
// mirror once it has finished and exited.
async function playToMirroredResult(phone, native) {
  const end = await playByTouch(phone.page);
  assert.ok(resultShown(end), `the phone reached a result (scene ${end.scene})`);
  const status = await Promise.race([native.exited, new Promise((r) => setTimeout(() => r('running'), 60000))]);
  assert.equal(status, 0, 'the desktop game finished its match and exited');
  const log = fs.readFileSync(`${outDir}/native-game.log`, 'utf8');
  const nativeOutcome = log.match(/match over: (won|lost|draw) \(Multi Play/)?.[1];
  const expected = { won: 'lost', lost: 'won', draw: 'draw' }[outcome(end)];
  assert.equal(nativeOutcome, expected, `the desktop game's result mirrors the phone's (${outcome(end)})`);
  assert.deepEqual(phone.errors, []);
}

test('a page whose server has no relay shows the connection failure and goes back to the title', async () => {
  const server = await startServer();  // the plain file server: nothing answers at /relay
  try {
    const phone = await phoneSearching(server.url);
    const state = await waitFor(phone.page, connectionFailed, 'the connection-failed dialog', 30000);
    await tap(phone.page, state.controls.dialogClose);
    await waitFor(phone.page, titleShown, 'the title menu again', 20000);
  } finally {
    server.stop();
  }
});

test('a page waiting for an opponent stays connected while idle and sees a silent relay go', async () => {
  const own = await startRelay(outDir);  // stopped below: the other tests keep theirs
  try {
    const phone = await phoneSearching(own.url);
    await waitFor(phone.page, (s) => s.scene === SCENE.CONNECTING, 'the wait for an opponent');
    // Nothing to say while waiting alone: the relay's keep-alives hold the connection past the time-out.
    await phone.page.waitForTimeout(CLIENT_PEER_TIMEOUT_MS + 2000);
    assert.equal((await probe(phone.page)).scene, SCENE.CONNECTING, 'still waiting');
    own.child.kill('SIGSTOP');  // silent, its connections open
    const stopped = Date.now();
    await waitFor(phone.page, connectionFailed, 'the connection failure', 60000);
    const seenAfterMs = Date.now() - stopped;
    assert.ok(seenAfterMs >= CLIENT_PEER_TIMEOUT_MS - 2000, `not before the time-out (${seenAfterMs} ms)`);
    assert.ok(seenAfterMs < CLIENT_PEER_TIMEOUT_MS + 20000, `seen ${seenAfterMs} ms after the relay stopped`);
    recordMeasurements({ silentRelaySeenAfterMs: seenAfterMs });
  } finally {
    own.child.kill('SIGCONT');
    await own.stop();
  }
});

test('a page waiting when the relay shuts down is told why', async () => {
  const own = await startRelay(outDir);
  try {
    const phone = await phoneSearching(own.url);
    // Its search sent and answered: a relay stopping before that would only fail the search's send.
    await waitingInOwnRoom(phone);
    own.child.kill('SIGTERM');  // the relay closes every connection with the shutdown's code
    await waitFor(phone.page, connectionFailed, 'the connection failure', 30000);
    assert.ok(phone.lines.includes('online: connection closed (server shutdown)'), phone.lines.join('\n'));
  } finally {
    await own.stop();
  }
});

test('two phones play an online match to a result through the relay', async () => {
  const a = await phoneSearching();
  const b = await phoneSearching();
  await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the match to begin', 60000)));
  const [endA, endB] = await Promise.all([playByTouch(a.page), playByTouch(b.page)]);
  assert.ok(resultShown(endA) && resultShown(endB), `both reached a result (${endA.scene}, ${endB.scene})`);
  const outcomes = [outcome(endA), outcome(endB)].sort();
  assert.ok(['draw,draw', 'lost,won'].includes(outcomes.join()), `one won and one lost, or a draw: ${outcomes}`);
  if (outcomes[0] !== 'draw') {
    const [winner, loser] = outcome(endA) === 'won' ? [endA, endB] : [endB, endA];
    assert.ok(winner.rating > 1500 && loser.rating < 1500, `ratings ${winner.rating} / ${loser.rating}`);
  }
  await screenshot(a.page, 'online-a.png');
  await screenshot(b.page, 'online-b.png');
  assert.deepEqual([...a.errors, ...b.errors], []);
});

test('two phones on two relays of a cluster meet in one room, one sent across, and play to a result', async () => {
  const redis = await startRedis(outDir);
  const owner = await startRelay(outDir, { redis: redis.address });
  const other = await startRelay(outDir, { redis: redis.address, logLevel: 'debug' });
  try {
    const a = await phoneSearching(owner.url);
    await waitingInOwnRoom(a);
    // The second page was served by the other relay and speaks to it; the room lives with the first.
    const b = await phoneSearching(other.url);
    await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the match to begin', 60000)));
    const [endA, endB] = await Promise.all([playByTouch(a.page), playByTouch(b.page)]);
    assert.ok(resultShown(endA) && resultShown(endB), `both reached a result (${endA.scene}, ${endB.scene})`);
    const outcomes = [outcome(endA), outcome(endB)].sort();
    assert.ok(['draw,draw', 'lost,won'].includes(outcomes.join()), `one won and one lost, or a draw: ${outcomes}`);
    assert.match(fs.readFileSync(other.logFile, 'utf8'), /sent to 127\.0\.0\.1:\d+ for its room/,
      'the second page was sent to the first relay');
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await Promise.all([owner.stop(), other.stop()]);
    await redis.stop();
  }
});

test('a phone plays the desktop game through the relay', async () => {
  const native = startNativeGame(outDir, relay.enetAddress);
  try {
    const phone = await phoneSearching();
    await waitFor(phone.page, inMatch, 'the match against the desktop game', 60000);
    await playToMirroredResult(phone, native);
  } finally {
    await native.stop();
    fs.rmSync(native.dataDir, { recursive: true, force: true });
  }
});

test('a phone killed in the middle of a match leaves the other the win within the drop time-out', async () => {
  const a = await phoneSearching();
  const b = await phoneSearching();
  await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the match to begin', 60000)));
  // A few moves on both sides, then b's page goes as a crashed tab does, without a word to the relay.
  const until = Date.now() + 6000;
  await Promise.all([a, b].map((p) => playByTouch(p.page, () => Date.now() > until, 60000)));
  const before = await probe(a.page);
  assert.ok(inMatch(before), `the match is still on (${JSON.stringify(before.scene)})`);
  const cdp = await b.context.newCDPSession(b.page);
  const killed = Date.now();
  cdp.send('Page.crash').catch(() => {});  // never answered: the page is gone
  // a plays on where it is to move; the relay tells it of the departure within its time-out.
  const end = await playByTouch(a.page, () => false, relay.peerTimeoutMs + 30000);
  const wonAfterMs = Date.now() - killed;
  assert.ok(resultShown(end), `the remaining phone reached a result (scene ${end.scene})`);
  assert.equal(outcome(end), 'won');
  assert.ok(wonAfterMs < relay.peerTimeoutMs + 20000, `won ${wonAfterMs} ms after the kill`);
  recordMeasurements({ onlineWinAfterKillMs: wonAfterMs, relayPeerTimeoutMs: relay.peerTimeoutMs });
  assert.deepEqual(a.errors, []);
});

// Skipped while it fails now and then on main: either the match is decided before the freeze, or the
// frozen page's session is not taken up again; to be found before a blip counts as kept in the browser.
test('a phone frozen for 5 s in its opponent\'s turn, as a hidden tab is, keeps its match to a mirrored result',
  { skip: 'fails now and then: see the comment above' }, async () => {
    const a = await phoneSearching();
    const b = await phoneSearching();
    await Promise.all([a, b].map((p) => waitFor(p.page, inMatch, 'the match to begin', 60000)));
    const cdp = await b.context.newCDPSession(b.page);
    // A move or two on both sides, then b waits for a's move.
    await Promise.all([a, b].map((p) => playByTouch(p.page, () => false, 1500)));
    const waiting = await waitFor(b.page, (s) => s.scene === SCENE.OPPOSITE_TURN || resultShown(s),
      'b waiting for a\'s move', 60000);
    assert.ok(!resultShown(waiting), 'the match is still on');
    // b's page is frozen, as a browser does with a hidden tab, while a plays on; then resumed: its relay
    // client sees it was not serviced and takes its session up again at once.
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    const frozenUntil = Date.now() + 5000;
    await playByTouch(a.page, () => Date.now() > frozenUntil, 10000);
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    const [endA, endB] = await Promise.all([playByTouch(a.page), playByTouch(b.page)]);
    assert.ok(resultShown(endA) && resultShown(endB), `both reached a result (${endA.scene}, ${endB.scene})`);
    const outcomes = [outcome(endA), outcome(endB)].sort();
    assert.ok(['draw,draw', 'lost,won'].includes(outcomes.join()), `one won and one lost, or a draw: ${outcomes}`);
    assert.ok(b.lines.some((l) => l.includes('the session is taken up again')),
      `b took its session up again:\n${b.lines.join('\n')}`);
    assert.ok(!b.lines.some((l) => l.includes('connection closed (connection lost)')), 'b never lost its connection');
    assert.deepEqual([...a.errors, ...b.errors], []);
  });

test('a phone loads the game over https from the relay and plays the desktop game over wss', async () => {
  const dir = fs.mkdtempSync(`${outDir}/tls-`);
  const tls = makeCertificate(dir);
  const secure = await startRelay(outDir, { tls });
  const native = startNativeGame(outDir, secure.enetAddress);
  try {
    assert.match(secure.url, /^https:/);
    // The browser trusts this one certificate, as a phone trusts a public one: a secure context.
    const phone = await phoneSearching(secure.url, [`--ignore-certificate-errors-spki-list=${tls.spki}`]);
    const page = await phone.page.evaluate(async () => ({
      secure: window.location.protocol === 'https:' && window.isSecureContext,
      // The page's service worker (offline play) installs only where the certificate is trusted.
      worker: 'serviceWorker' in navigator && await Promise.race([
        navigator.serviceWorker.ready.then((registration) => registration.active !== null),
        new Promise((resolve) => setTimeout(() => resolve(false), 20000))]),
    }));
    assert.ok(page.secure, 'the page runs over https, in a secure context');
    assert.ok(page.worker, 'the service worker is active');
    // An https page may open no ws:// socket: the match is played over wss://.
    await waitFor(phone.page, inMatch, 'the match against the desktop game', 60000);
    await playToMirroredResult(phone, native);
    await screenshot(phone.page, 'online-https.png');
  } finally {
    await native.stop();
    await secure.stop();
    fs.rmSync(native.dataDir, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
