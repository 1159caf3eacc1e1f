// Shared by the browser tests: the build served from 127.0.0.1, Debian's Chromium through
// playwright-core with software WebGL, a phone context with touch, and the game's own view of
// itself through the page (its state dump and its buttons' places).
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, resolve } from 'node:path';
import { serve } from '../../web/serve.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = resolve(root, 'build/web');
const chromiumPath = process.env.KELVARA_CHROMIUM || '/usr/bin/chromium';

// A phone held upright: 390 x 844 CSS pixels at twice the density, touch only.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
                       isMobile: true, hasTouch: true };

export async function start() {
  if (!existsSync(resolve(buildDir, 'index.html')))
    throw new Error(`${buildDir}/index.html is missing: build it with ./test web or ./play --web`);
  if (!existsSync(chromiumPath))
    throw new Error(`no Chromium at ${chromiumPath}: scripts/setup.sh web installs it`);
  const { server, url } = await serve(buildDir, 0);
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    // WebGL2 without a GPU: SwiftShader through ANGLE.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
  return { server, url, browser };
}

export async function stop(env) {
  await env?.browser?.close();
  env?.server?.close();
}

// A page of the game in `context`, its log kept for failure messages.
export async function open(context, url) {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  page.log = log;
  await page.goto(url);
  await firstFrame(page);
  return page;
}

export async function firstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => window.Module && Module.kelvaraFirstFrameMs > 0, null,
                             { timeout }).catch((e) => {
    throw new Error(`no frame drawn: ${e.message}\n${page.log?.join('\n')}`);
  });
}

export async function state(page) {
  const text = await page.evaluate(() => Module.ccall('kelvara_state', 'string', [], []));
  return JSON.parse(text);
}

// Waits (game frames, not wall time) until `check(state)` holds; returns that state.
export async function until(page, what, check, timeout = 60000) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await state(page);
    if (check(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(last).slice(0, 2000)}`);
}

export async function frames(page) {
  return page.evaluate(() => Module._kelvara_frame_count());
}

// Lets at least n frames of the game run.
export async function waitFrames(page, n) {
  const start = await frames(page);
  await page.waitForFunction((target) => Module._kelvara_frame_count() >= target, start + n,
                             { timeout: 60000, polling: 20 });
}

// A game point (pixels from the bottom left of the game's screen) in CSS pixels of the page.
export async function toPage(page, gx, gy) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const s = JSON.parse(Module.ccall('kelvara_state', 'string', [], [])).screen;
    return { x: r.left + (x / s[0]) * r.width, y: r.top + ((s[1] - y) / s[1]) * r.height };
  }, [gx, gy]);
}

// The centre of a button on screen, in CSS pixels; null when it is not showing.
export async function button(page, name) {
  const at = await page.evaluate((n) => {
    const xy = Module._malloc(8);
    const shown = Module.ccall('kelvara_button', 'number', ['string', 'number'], [n, xy]);
    const out = shown ? [Module.HEAPF32[xy >> 2], Module.HEAPF32[(xy >> 2) + 1]] : null;
    Module._free(xy);
    return out;
  }, name);
  return at ? toPage(page, at[0], at[1]) : null;
}

// Real touch events through the browser's input pipeline (the DevTools protocol), one finger.
export class Finger {
  constructor(page, cdp) { this.page = page; this.cdp = cdp; }
  static async on(page) { return new Finger(page, await page.context().newCDPSession(page)); }
  async send(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }
  async down(p) { await this.send('touchStart', [{ x: p.x, y: p.y, id: 1 }]); }
  async move(p) { await this.send('touchMove', [{ x: p.x, y: p.y, id: 1 }]); }
  async up() { await this.send('touchEnd', []); }
  // Held for a couple of frames, so the game sees the press and then the release.
  async tap(p) {
    await this.down(p);
    await waitFrames(this.page, 2);
    await this.up();
    await waitFrames(this.page, 2);
  }
  // From a to b in `steps` moves, each seen by at least one frame.
  async drag(a, b, steps = 12) {
    await this.down(a);
    await waitFrames(this.page, 1);
    for (let i = 1; i <= steps; i++) {
      await this.move({ x: a.x + ((b.x - a.x) * i) / steps, y: a.y + ((b.y - a.y) * i) / steps });
      await waitFrames(this.page, 1);
    }
    await this.up();
    await waitFrames(this.page, 1);
  }
}

export async function tapButton(finger, name) {
  const at = await button(finger.page, name);
  if (!at) throw new Error(`${name} is not on screen`);
  await finger.tap(at);
}

// What a screenshot of the page shows: how many colours (5 bits a channel, every 7th pixel),
// and the pixels at the given CSS points.
export async function look(page, points) {
  const shot = await page.screenshot();
  return page.evaluate(async ([png, points]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const scale = img.width / innerWidth;
    const px = (p) => Array.from(g.getImageData(Math.round(p.x * scale), Math.round(p.y * scale), 1, 1).data);
    const all = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < all.length; i += 4 * 7)
      colours.add(((all[i] >> 3) << 10) | ((all[i + 1] >> 3) << 5) | (all[i + 2] >> 3));
    return { colours: colours.size, at: points.map(px) };
  }, [shot.toString('base64'), points]);
}
