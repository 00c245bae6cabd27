// The game on phones of every size, a tablet and a phone held sideways, each with a notch and a home
// bar (the safe-area insets the page reads, set as a phone's browser would): at the title and in a
// match every unit with its ring lies inside the view and every panel inside the safe area. The
// screenshots are kept in build/web-test/fit-*.png.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  newPhone, openGame, SCENE, screenshot, tap, titleShown, waitFor, withServerAndBrowser,
} from './harness.mjs';

const SCREENS = [
  { width: 360, height: 740, scale: 3, insets: [24, 0, 0, 0] },
  { width: 390, height: 844, scale: 3, insets: [47, 0, 34, 0] },
  { width: 430, height: 932, scale: 3, insets: [59, 0, 34, 0] },
  { width: 768, height: 1024, scale: 2, insets: [24, 0, 20, 0] },
  { width: 844, height: 390, scale: 3, insets: [0, 47, 21, 47] },
];

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

const EPSILON = 0.002;
function assertInside(box, area, what) {
  const [l, t, r, b] = box;
  assert.ok(l >= area[0] - EPSILON && t >= area[1] - EPSILON && r <= area[2] + EPSILON && b <= area[3] + EPSILON,
    `${what} [${box.map((v) => v.toFixed(3))}] lies inside [${area.map((v) => v.toFixed(3))}]`);
}

for (const screen of SCREENS) {
  const name = `${screen.width}x${screen.height}`;
  test(`everything is in view on ${name}`, async () => {
    const context = await newPhone(browser, screen);
    const { page, errors } = await openGame(context, server.url);
    const [top, right, bottom, left] = screen.insets;
    await page.addStyleTag({
      content: `#safe-area { padding: ${top}px ${right}px ${bottom}px ${left}px !important; }`,
    });
    let state = await waitFor(page, titleShown, 'the title menu');
    await page.waitForTimeout(300);  // the insets reach the layout on the next frame
    state = await waitFor(page, titleShown, 'the title menu');
    const { safe } = state.layout;
    assert.ok(Math.abs(safe[1] - top / screen.height) < 0.01, `the notch is read (${safe})`);
    for (const [path, box] of Object.entries(state.layout.panels)) assertInside(box, safe, path);
    await screenshot(page, `fit-${name}-title.png`);

    await tap(page, state.controls.singlePlay);
    state = await waitFor(page, (s) => s.controls.dialogNo, 'the tutorial offer');
    await tap(page, state.controls.dialogNo);
    state = await waitFor(page, (s) => (s.scene === SCENE.PLAYER_TURN || s.scene === SCENE.OPPOSITE_TURN) &&
      s.layout.units.length === 12 && s.groups.includes('BattleInfo'), 'a match with every unit in hand');
    await page.waitForTimeout(1200);  // the units grow into their hand places
    state = await waitFor(page, (s) => s.layout.units.length === 12, 'the units');
    const view = [0, 0, 1, 1];
    state.layout.units.forEach((box, i) => assertInside(box, view, `unit ${i} with its ring`));
    const panels = state.layout.panels;
    for (const path of ['BattleInfo/Player1', 'BattleInfo/Player2', 'BattleInfo/Exit', 'BattleInfo/Hint']) {
      assert.ok(panels[path], `${path} is shown`);
      assertInside(panels[path], safe, path);
    }
    // The hint button covers no unit (the opponent's hand row runs below it).
    const [hl, ht, hr, hb] = panels['BattleInfo/Hint'];
    for (const [i, [l, t, r, b]] of state.layout.units.entries()) {
      assert.ok(r <= hl + EPSILON || l >= hr - EPSILON || b <= ht + EPSILON || t >= hb - EPSILON,
        `unit ${i} lies clear of the hint button`);
    }
    // No unit under a player panel.
    for (const [i, box] of state.layout.units.entries()) {
      assert.ok(box[1] >= panels['BattleInfo/Player2'][3] - EPSILON && box[3] <= panels['BattleInfo/Player1'][1] + EPSILON,
        `unit ${i} lies between the panels`);
    }
    await screenshot(page, `fit-${name}-match.png`);
    assert.deepEqual(errors.filter((e) => !/WebSocket connection to/.test(e)), []);
    await context.close();
  });
}
