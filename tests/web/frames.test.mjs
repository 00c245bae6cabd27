// The page's frames. The title's falling blossoms and a match screen's breathing units are drawn every
// frame, and once they come to rest (nobody touching the game) next to nothing is (a frame that changes
// nothing is not drawn, see tests/engine/sdl/RedrawTest.cpp). The computer's search runs in its Web
// Worker, away from the page's frames: the worker chooses as the native search does (the arena's
// analysis of generated positions), and in a match at each level the page's thread never searches.
// The page's frames at rest and its frames and long tasks while the computer thinks go to
// build/web-test/measurements.json.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import {
  drag, newPhone, openGame, probe, recordMeasurements, root, tap, waitFor, withServerAndBrowser,
} from './harness.mjs';

const SCENE = { TITLE: 0, PLAYER_TURN: 1, OPPOSITE_TURN: 2, GAME_END: 3 };
const titleShown = (s) => s.scene === SCENE.TITLE && s.groups.includes('TitleMenu') && s.inputEnabled &&
  s.launches > 0 && s.singlePlayTextAlpha > 0.999;
const arena = process.env.TICTACTICS_ARENA_BIN || path.join(root, 'build', 'ci', 'tools', 'arena', 'tictactics-arena');

// The arena's seed of line `line` of an analysis (tools/arena/Match.cpp, MixSeed).
const MASK = (1n << 64n) - 1n;
function mixSeed(seed, stream) {
  let z = (seed + 0x9e3779b97f4a7c15n * (stream + 1n)) & MASK;
  z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & MASK;
  z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & MASK;
  return z ^ (z >> 31n);
}

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

// Frames shown and drawn over `seconds` of the page's time, from the page's own counters.
async function countFrames(page, seconds) {
  const start = await probe(page);
  await page.waitForTimeout(seconds * 1000);
  const end = await probe(page);
  const frames = end.frames - start.frames;
  const drawn = end.framesDrawn - start.framesDrawn;
  return {
    frames,
    drawn,
    framesPerSecond: Number((frames / seconds).toFixed(1)),
    drawnPerSecond: Number((drawn / seconds).toFixed(1)),
    // The page's own work per frame (the engine's step and its GL calls), and its share of one core.
    workMedianMs: Number(end.frameWorkMedianMs.toFixed(2)),
    pageThreadShare: Number((end.frameWorkMedianMs * frames / (seconds * 1000)).toFixed(3)),
  };
}

test('the title and a match screen draw every frame while they move, and next to nothing at rest', async () => {
  const context = await newPhone(browser);
  const { page } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  const falling = await countFrames(page, 3);
  assert.ok(falling.frames > 0 && falling.drawn >= falling.frames - 1, `title: ${JSON.stringify(falling)}`);
  // Nobody touches it: the blossoms stop spawning after 8 s, the last ones fall for 10 s at most (of
  // the game's time, which runs slower than the clock when the page cannot keep up).
  await waitFor(page, (s) => s.rest.effects, 'the title at rest', 180000);
  const title = await countFrames(page, 10);
  assert.ok(title.frames >= 10 && title.drawn <= 2, `the title at rest: ${JSON.stringify(title)}`);

  await tap(page, state.controls.singlePlay);
  state = await waitFor(page, (s) => s.controls.dialogNo, 'the tutorial offer');
  await tap(page, state.controls.dialogNo);
  await waitFor(page, (s) => s.scene === SCENE.PLAYER_TURN && s.inputEnabled, "the person's turn");
  const breathing = await countFrames(page, 2);
  assert.ok(breathing.drawn >= breathing.frames - 1, `the units breathe: ${JSON.stringify(breathing)}`);
  // Five quiet seconds, and the idle loops play to their ends (1.6 s at most).
  await waitFor(page, (s) => s.rest.units, 'the match screen at rest', 120000);
  const match = await countFrames(page, 10);
  assert.ok(match.frames >= 10 && match.drawn <= 2, `the match screen at rest: ${JSON.stringify(match)}`);
  recordMeasurements({ idleScreens: { falling, title, breathing, match } });
  await context.close();
});

test('the search worker chooses as the native search does', async () => {
  const positions = execFileSync(arena, ['positions', '--count', '36', '--seed', '4'], { encoding: 'utf8' })
    .trim().split('\n');
  const context = await newPhone(browser);
  const { page } = await openGame(context, server.url);
  for (const depth of [1, 2, 3]) {
    const expected = execFileSync(arena, ['analyze', '--depth', String(depth), '--seed', '5', '--threads', '1'],
      { input: `${positions.join('\n')}\n`, encoding: 'utf8' }).trim().split('\n').map((l) => JSON.parse(l));
    // A fresh twin for each line, seeded as the analysis seeds it; the records carry no earlier turns.
    const requests = positions.map((record, i) =>
      `{"twin":${i + 1},"level":${depth - 1},"seed":${mixSeed(5n, BigInt(i + 1))},"state":${record},"hashes":[]}`);
    const answers = await page.evaluate((texts) => new Promise((resolve, reject) => {
      const worker = new Worker('tictactics-search.js');
      const out = new Array(texts.length);
      let left = texts.length;
      worker.onmessage = (e) => {
        out[e.data.request] = e.data.answer;
        if (--left === 0) {
          worker.terminate();
          resolve(out);
        }
      };
      worker.onerror = (e) => reject(new Error(e.message));
      texts.forEach((text, i) => worker.postMessage({ request: i, text }));
    }), requests);
    answers.forEach((text, i) => {
      const got = JSON.parse(text);
      assert.deepEqual({ action: got.action, value: got.value, nodes: got.nodes }, expected[i],
        `depth ${depth}, position ${i + 1}`);
    });
  }
  await context.close();
});

// Plays at `level` by touch until the match ends or the computer has answered `decisions` times,
// recording the page's frames and long tasks; the figures of the run.
async function playAt(level, decisions) {
  const context = await newPhone(browser);
  const { page } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  if (state.level !== level) {
    await tap(page, state.controls.level);
    state = await waitFor(page, (s) => s.levelOptions.length > level, 'the level list');
    await tap(page, state.levelOptions[level]);
    state = await waitFor(page, (s) => s.level === level && s.levelOptions.length === 0, `level ${level}`);
  }
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push([e.startTime, e.startTime + e.duration]);
    }).observe({ type: 'longtask' });
    window.frameStamps = [];
    const tick = (t) => {
      window.frameStamps.push(t);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await tap(page, state.controls.singlePlay);
  state = await waitFor(page, (s) => s.controls.dialogNo, 'the tutorial offer');
  await tap(page, state.controls.dialogNo);
  const end = Date.now() + 120000;
  while (Date.now() < end) {
    state = await probe(page);
    const answered = await page.evaluate(() => Module.searchesAnswered || 0);
    if (state.scene === SCENE.GAME_END || answered >= decisions) break;
    if (state.drag) {
      await drag(page, state.drag.from, state.drag.to);
      await waitFor(page, (s) => !s.drag || s.scene !== SCENE.PLAYER_TURN, 'the drop', 10000).catch(() => {});
    } else {
      await page.waitForTimeout(100);
    }
  }
  const run = await page.evaluate(() => {
    // A frame or task that began while a search ran (one that began before, such as the match start's
    // first frame, is not the search's).
    const spans = Module.searchSpans || [];
    const during = (a) => spans.some(([s, e]) => a >= s && a < e);
    let gap = 0;
    for (let i = 1; i < frameStamps.length; ++i) {
      if (during(frameStamps[i - 1])) gap = Math.max(gap, frameStamps[i] - frameStamps[i - 1]);
    }
    const task = (list) => list.reduce((m, [s, e]) => Math.max(m, e - s), 0);
    const searching = spans.reduce((sum, [s, e]) => sum + (e - s), 0);
    const whole = frameStamps[frameStamps.length - 1] - frameStamps[0];
    const inside = frameStamps.filter((t) => during(t)).length;
    return {
      searches: spans.length,
      framesWhileSearching: inside,
      // Frames a second while the computer thinks, and at other times of the same run.
      fpsWhileSearching: Number((1000 * inside / searching).toFixed(1)),
      fpsOtherwise: Number((1000 * (frameStamps.length - inside) / (whole - searching)).toFixed(1)),
      longestSearchMs: Module.longestSearchMs || 0,
      longestTaskMs: task(longTasks),
      longestTaskWhileSearchingMs: task(longTasks.filter(([s]) => during(s))),
      longestGapWhileSearchingMs: gap,
    };
  });
  run.pageSearchMs = (await probe(page)).longestWorkerRunMs;
  await context.close();
  return run;
}

test('while the computer thinks the page goes on drawing, at every level', async () => {
  const figures = {};
  for (const [level, name] of [[0, 'normal'], [1, 'veryHard'], [2, 'nightmare'], [3, 'master']]) {
    const run = await playAt(level, 3);
    figures[name] = run;
    assert.ok(run.searches >= 1, `level ${level}: the worker searched (${JSON.stringify(run)})`);
    assert.equal(run.pageSearchMs, 0, `level ${level}: nothing was searched on the page's thread`);
  }
  // Master thinks for its whole budget, in the worker: the time a search on the page would have held
  // the page's frames back. (How long the page's own tasks and frames take is the machine's, with
  // its software renderer and its load: the figures are recorded, not held to a bound here.)
  assert.ok(figures.master.longestSearchMs > 100, `Master thought for its time (${JSON.stringify(figures.master)})`);
  recordMeasurements({ searchOffThePage: figures, loadAverage: (await import('node:os')).loadavg()[0] });
});
