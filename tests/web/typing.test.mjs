// Typing a nickname on a phone (390 x 844 at a device pixel ratio of 3): a tap on the field focuses a
// real input, so a phone opens its keyboard; an IME's composition, an emoji, a paste and Backspace
// arrive whole through the browser's own input events; the field's limit holds; the edit ends with
// a tap elsewhere or Return, and the name is kept. Kanji the page's cut-down fonts lack fetch the full
// fonts, and the name is drawn with them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newPhone, openGame, outDir, tap, titleShown, waitFor, withServerAndBrowser } from './harness.mjs';
import path from 'node:path';

let server;
let browser;
withServerAndBrowser((s, b) => {
  server = s;
  browser = b;
});

const focusedInput = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e && e.tagName === 'INPUT' ? { value: e.value, className: e.className } : null;
});
// The game lets the input go in the frame after the edit ends (it mirrors the field's state each frame).
const inputLetGo = (page) => page.waitForFunction(() => document.activeElement?.tagName !== 'INPUT', null,
  { timeout: 2000 }).then(() => true, () => false);
const fieldIs = (text) => (s) => s.nicknameField.text === text;

test('a nickname in Japanese, with an emoji and a paste, typed by touch', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const { page, errors } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  assert.equal(state.nickname, 'Nickname');

  await tap(page, state.controls.nickname);
  state = await waitFor(page, (s) => s.nicknameField.focused, 'the field to take the focus', 5000);
  const input = await focusedInput(page);
  assert.ok(input && input.className === 'text-input', `a real input has the focus (${JSON.stringify(input)})`);

  const cdp = await context.newCDPSession(page);
  await page.keyboard.type('Mika ');
  await waitFor(page, fieldIs('Mika '), 'the typed Latin text', 5000);
  // A Japanese IME: the reading grows in the field while composing, then the chosen word replaces it.
  await cdp.send('Input.imeSetComposition', { text: 'ゆ', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: 'ゆき', selectionStart: 2, selectionEnd: 2 });
  await waitFor(page, fieldIs('Mika ゆき'), 'the reading shown while composing', 5000);
  await cdp.send('Input.insertText', { text: '雪' });
  await waitFor(page, fieldIs('Mika 雪'), 'the committed word', 5000);
  // Backspace removes one character, an emoji (two UTF-16 units) comes in whole through an input event.
  await page.keyboard.press('Backspace');
  await waitFor(page, fieldIs('Mika '), 'the word removed', 5000);
  await page.keyboard.insertText('🌸');
  await cdp.send('Input.imeSetComposition', { text: 'ゆき', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.insertText', { text: 'ゆき' });
  await waitFor(page, fieldIs('Mika 🌸ゆき'), 'the whole name', 5000);

  // Return ends the edit: the input lets go and the name is stored.
  await page.keyboard.press('Enter');
  state = await waitFor(page, (s) => !s.nicknameField.focused && s.nickname === 'Mika 🌸ゆき', 'the name stored', 5000);
  assert.ok(await inputLetGo(page), 'the input gave up the focus');

  // A paste longer than the limit of 16 characters is cut to 16, and the input shows what was kept.
  await tap(page, state.controls.nickname);
  await waitFor(page, (s) => s.nicknameField.focused, 'the field focused again', 5000);
  await page.evaluate(() => {
    const e = document.activeElement;
    e.value += '🌸🌸🌸🌸🌸🌸🌸🌸🌸🌸';
    e.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', bubbles: true }));
  });
  const cut = 'Mika 🌸ゆき🌸🌸🌸🌸🌸🌸🌸🌸';
  assert.equal([...cut].length, 16);
  await waitFor(page, fieldIs(cut), 'the paste cut to the limit', 5000);
  await page.waitForFunction((text) => document.activeElement?.value === text, cut, { timeout: 5000 });

  // A tap on the board ends the edit as well.
  await tap(page, [0.5, 0.04]);
  state = await waitFor(page, (s) => !s.nicknameField.focused && s.nickname === cut, 'the cut name stored', 5000);
  assert.ok(await inputLetGo(page), `the input gave up the focus: ${JSON.stringify(await focusedInput(page))}`);
  await cdp.detach();

  // Kept over a reload.
  await waitFor(page, (s) => !s.persisting, 'the save');
  await page.reload();
  state = await waitFor(page, titleShown, 'the title after a reload');
  assert.equal(state.nickname, cut);
  assert.deepEqual(errors.filter((e) => !/WebSocket connection to/.test(e)), []);
  await context.close();
});

// The nickname field's text on screen: a band around its centre, in page pixels.
async function fieldPixels(page, point, name) {
  const box = await page.locator('#canvas').boundingBox();
  const x = box.x + point[0] * box.width;
  const y = box.y + point[1] * box.height;
  return page.screenshot({ path: path.join(outDir, name), clip: { x: x - 120, y: y - 14, width: 170, height: 28 } });
}

test('kanji no game text uses fetch the full fonts and are drawn with them, not as boxes', async () => {
  const context = await newPhone(browser, { width: 390, height: 844, scale: 3 });
  const fetched = [];
  context.on('requestfinished', (request) => {
    if (/Mplus1-(Regular|Bold)\.otf$/.test(request.url())) fetched.push(path.basename(request.url()));
  });
  const { page, errors } = await openGame(context, server.url);
  let state = await waitFor(page, titleShown, 'the title menu');
  assert.deepEqual(fetched, [], 'the title alone fetches no font');

  const typeName = async (name) => {
    await tap(page, state.controls.nickname);
    await waitFor(page, (s) => s.nicknameField.focused, 'the field to take the focus', 5000);
    await page.evaluate((text) => {
      const e = document.activeElement;
      e.value = text;
      e.dispatchEvent(new InputEvent('input', { inputType: 'insertText', bubbles: true }));
    }, name);
    await waitFor(page, fieldIs(name), `the name ${name} typed`, 5000);
    await page.keyboard.press('Enter');
    state = await waitFor(page, (s) => !s.nicknameField.focused && s.nickname === name, `the name ${name} stored`, 5000);
  };
  // An emoji no font has is not worth the fonts' download: it stays a box.
  await typeName('🦊');
  await page.waitForTimeout(500);
  assert.deepEqual(fetched, [], 'an emoji fetches no font');

  // Kanji outside the cut-down fonts, drawn first as boxes, then again once the fonts are there; and
  // two kanji of a later plane no font has, the boxes to tell them from.
  const shown = [];
  for (const name of ['雪菜', '\u{2000B}\u{2A6B2}']) {
    await typeName(name);
    await waitFor(page, () => fetched.length === 2, 'the full fonts fetched', 30000);
    await page.waitForTimeout(500);  // a frame or two to draw the name with them
    const first = await fieldPixels(page, state.controls.nickname, `nickname-${shown.length}.png`);
    await page.waitForTimeout(300);
    assert.ok(first.equals(await fieldPixels(page, state.controls.nickname, 'nickname-again.png')), 'the field holds still');
    shown.push(first);
  }
  assert.ok(!shown[0].equals(shown[1]), 'the name is drawn with its glyphs, not boxes');
  assert.deepEqual(fetched.sort(), ['Mplus1-Bold.otf', 'Mplus1-Regular.otf'], 'each font fetched once');
  assert.deepEqual(errors.filter((e) => !/WebSocket connection to/.test(e)), []);
  await context.close();
});
