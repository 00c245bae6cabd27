// What the browser tests share: the game's server, headless Chromium as a phone (540 x 960 CSS
// pixels at a device pixel ratio of 2, touch), the page's probe, touch gestures, PNG pixels.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// Screenshots and measurements of the run.
export const outDir = path.join(root, 'build', 'web-test');
fs.mkdirSync(outDir, { recursive: true });

// Starts scripts/web-serve.mjs on a free loopback port; resolves to { url, stop }.
export function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, 'scripts', 'web-serve.mjs')], {
      env: { ...process.env, PORT: '0', BIND: '127.0.0.1' },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/[0-9.]+:\d+\//);
      if (found) resolve({ url: found[0], stop: () => child.kill('SIGTERM') });
    });
    child.on('exit', (code) => reject(new Error(`web-serve ended with ${code}`)));
  });
}

export async function launchBrowser(extraArgs = []) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=user-gesture-required', ...extraArgs];
  // Chromium refuses to run as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

// A phone with a fresh profile (empty storage), 540 x 960 at a device pixel ratio of 2 unless told.
export async function newPhone(browser, { width = 540, height = 960, scale = 2 } = {}) {
  return browser.newContext({
    viewport: { width, height }, deviceScaleFactor: scale, isMobile: true, hasTouch: true,
  });
}

// Opens the game with `query`, recording console errors and uncaught exceptions into `errors`, and
// every console line into `lines`.
export async function openGame(context, url, query = '') {
  const page = await context.newPage();
  const errors = [];
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  await page.goto(`${url}?probe=1${query}`);
  return { page, errors, lines, started };
}

export const SCENE = { TITLE: 0, PLAYER_TURN: 1, OPPOSITE_TURN: 2, GAME_END: 3, TUTORIAL: 5 };
// The title menu once start-up is over (the launch is counted at its end) and its texts faded in.
export const titleShown = (s) => s.scene === SCENE.TITLE && s.groups.includes('TitleMenu') && s.inputEnabled &&
  s.launches > 0 && s.singlePlayTextAlpha > 0.999;

// The game's state (see src/web/TestProbe.cpp), or null before it runs.
export async function probe(page) {
  return page.evaluate(() => (window.Module && Module.calledRun
    ? JSON.parse(UTF8ToString(Module._tictactics_probe())) : null));
}

// Polls the probe until `test(state)` holds; the state then.
export async function waitFor(page, test, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  let state = null;
  while (Date.now() < end) {
    state = await probe(page);
    if (state && test(state)) return state;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(state)}`);
}

// From a probe's canvas fraction to the page's CSS pixels.
async function toPage(page, [fx, fy]) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + fx * box.width, y: box.y + fy * box.height };
}

export async function tap(page, point) {
  const at = await toPage(page, point);
  await page.touchscreen.tap(at.x, at.y);
}

// One finger from `from` to `to` in small steps, a frame or so apart, as a person drags.
export async function drag(page, from, to, steps = 16) {
  const cdp = await page.context().newCDPSession(page);
  const a = await toPage(page, from);
  const b = await toPage(page, to);
  const point = (t) => [{ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(20);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / steps) });
  }
  await page.waitForTimeout(40);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A screenshot of the page, saved as `name` in outDir, decoded: { width, height, pixel(x, y) }
// with x, y in fractions of the image.
export async function screenshot(page, name) {
  const png = await page.screenshot({ path: path.join(outDir, name) });
  return decodePng(png);
}

// Decodes the 8-bit RGB or RGBA, non-interlaced PNGs Chromium writes.
export function decodePng(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unsupported PNG');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`unsupported PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = value & 0xff;
    }
  }
  return {
    width, height,
    pixel(fx, fy) {
      const x = Math.min(width - 1, Math.floor(fx * width));
      const y = Math.min(height - 1, Math.floor(fy * height));
      const i = y * stride + x * channels;
      return { r: pixels[i], g: pixels[i + 1], b: pixels[i + 2] };
    },
  };
}

// Adds `values` to the run's measurements file (read for the README's figures).
export function recordMeasurements(values) {
  const file = path.join(outDir, 'measurements.json');
  const old = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
  fs.writeFileSync(file, JSON.stringify({ ...old, ...values }, null, 2) + '\n');
  console.log('measured', JSON.stringify(values));
}

// The plain file server and one browser for a whole test file, given to `use` once both run, and
// stopped after the file's last test.
export function withServerAndBrowser(use) {
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    use(server, browser);
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });
}
