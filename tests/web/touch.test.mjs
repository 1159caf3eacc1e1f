// Touches play the game and nothing else: no scrolling, zoom, selection or long-press menu, a
// second finger that neither moves nor takes the pointer, the notch and home bar kept clear, a
// tab in the background that stops the game and its sound, and a page closed in the middle of a
// save that leaves the settings readable.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, stop, open, firstFrame, state, until, waitFrames, frames, button, tapButton, Finger,
         phone } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await stop(env); });

async function readyToPlay(page) {
  const finger = await Finger.on(page);
  await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
  await tapButton(finger, 'taskPanelOkButton');
  await until(page, 'play to start', (s) => s.controller.started);
  return finger;
}

test('the page gives touches to the game only: no gestures, no selection, no menu, the notch kept clear', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url);
    const look = await page.evaluate(() => {
      const c = getComputedStyle(document.getElementById('canvas'));
      const b = getComputedStyle(document.body);
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      const notCancelled = document.getElementById('canvas').dispatchEvent(event);
      return { touchAction: c.touchAction, userSelect: b.userSelect || b.webkitUserSelect,
               overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
               bodyOverscroll: b.overscrollBehaviorY, menu: notCancelled,
               viewport: document.querySelector('meta[name=viewport]').content };
    });
    assert.equal(look.touchAction, 'none');
    assert.equal(look.userSelect, 'none');
    assert.deepEqual([look.overscroll, look.bodyOverscroll], ['none', 'none']);
    assert.equal(look.menu, false, 'a long press would open the context menu');
    assert.match(look.viewport, /viewport-fit=cover/);
  } finally {
    await context.close();
  }
});

test('a phone with a notch and a home bar passes them to the game in game pixels', async () => {
  const context = await env.browser.newContext(phone);
  try {
    // The page's safe area as a phone with a notch reports it (Chromium on a desktop has none).
    await context.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const s = document.createElement('style');
        s.textContent = '#safe-area { padding: 47px 0 34px 0 !important; }';
        document.head.appendChild(s);
      });
    });
    const page = await open(context, env.url);
    // 390 x 844 CSS pixels at 2x is a 780 x 1688 game: 47 and 34 CSS pixels are 94 and 68.
    assert.ok(page.log.some((l) => l.includes('safe area insets 0 94 0 68')), page.log.join('\n'));
  } finally {
    await context.close();
  }
});

test('a second finger neither moves the pointer nor takes it when the first lifts', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?seed=3');
    const finger = await readyToPlay(page);
    const one = { x: 195, y: 300, id: 1 }, two = { x: 80, y: 700, id: 2 };
    await finger.send('touchStart', [one]);
    await waitFrames(page, 2);
    const held = (await state(page)).pointer;
    assert.equal(held.held, true);
    await finger.send('touchStart', [one, two]);
    await waitFrames(page, 2);
    for (const y of [650, 600, 550]) {
      await finger.send('touchMove', [one, { ...two, y }]);
      await waitFrames(page, 1);
    }
    let p = (await state(page)).pointer;
    assert.deepEqual(p.position, held.position, 'the second finger moved the pointer');
    // The first finger lifts: the pointer ends there, and the second finger's moves do nothing.
    await finger.send('touchEnd', [one]);
    await waitFrames(page, 2);
    for (const y of [500, 450]) {
      await finger.send('touchMove', [{ ...two, y }]);
      await waitFrames(page, 1);
    }
    p = (await state(page)).pointer;
    assert.equal(p.held, false);
    assert.deepEqual(p.position, held.position, 'the pointer jumped to the second finger');
    await finger.send('touchEnd', [{ ...two, y: 450 }]);
    // A new touch is the pointer again.
    await finger.send('touchStart', [{ x: 300, y: 400, id: 3 }]);
    await waitFrames(page, 2);
    p = (await state(page)).pointer;
    assert.equal(p.held, true);
    assert.notDeepEqual(p.position, held.position);
    await finger.send('touchEnd', [{ x: 300, y: 400, id: 3 }]);
  } finally {
    await context.close();
  }
});

// The page as the browser shows it when the tab goes behind another app, and back.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

test('a tab in the background pauses the game and its sound, and resumes where it was', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?seed=3');
    await readyToPlay(page);  // the touch starts the sound
    const audio = () => page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state));
    assert.deepEqual(await audio(), ['running']);
    await setHidden(page, true);
    const stopped = await state(page);
    const count = await frames(page);
    await page.waitForTimeout(1500);
    assert.equal(await frames(page), count, 'frames ran in the background');
    assert.equal((await state(page)).t, stopped.t);
    await page.waitForFunction(() => Object.values(AL.contexts).every((c) => c.audioCtx.state === 'suspended'));

    const resumed = Date.now();
    await setHidden(page, false);
    await waitFrames(page, 5);
    const back = await state(page);
    // It goes on from where it stopped: the 1.5 s away is not played. A loaded machine draws
    // these five frames far apart, so the game may have played up to the time since the
    // resume, but never the time it was hidden on top of it.
    const since = (Date.now() - resumed) / 1000;
    assert.ok(back.t > stopped.t && back.t - stopped.t < since + 0.5,
              `time went from ${stopped.t} to ${back.t} in ${since} s since the resume`);
    assert.equal(back.GameData.CurStep, stopped.GameData.CurStep);
    await page.waitForFunction(() => Object.values(AL.contexts).every((c) => c.audioCtx.state === 'running'));
  } finally {
    await context.close();
  }
});

test('a page closed while a save is written leaves readable settings for the next visit', async () => {
  const context = await env.browser.newContext(phone);
  try {
    let page = await open(context, env.url);
    const finger = await Finger.on(page);
    await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    await tapButton(finger, 'taskPanelOkButton');
    let sounds = null;
    for (let i = 0; i < 200 && !sounds; i++) {
      sounds = await button(page, 'soundsButton');
      if (!sounds) await waitFrames(page, 1);
    }
    assert.ok(sounds, 'the sounds button never showed');
    // A large file waits in the data folder, so that the game's next save takes a while to
    // reach the browser's storage; the page is closed as soon as that save is under way.
    await page.evaluate(() => {
      FS.writeFile('/data/ballast.bin', new Uint8Array(48 << 20).fill(7));
    });
    await finger.tap(sounds);
    await page.waitForFunction(() => Module.kelvaraStorageBusy(), null, { polling: 'raf', timeout: 10000 });
    const saves = await page.evaluate(() => Module.kelvaraStorageSaves);
    await page.close();

    page = await context.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    page.log = log;
    await page.goto(env.url);
    await firstFrame(page);
    const s = await state(page);
    assert.ok([0, 1].includes(s.GameData.Sounds), `Sounds is ${s.GameData.Sounds}`);
    const files = await page.evaluate(() => FS.readdir('/data'));
    assert.ok(!files.some((f) => f.includes('corrupt')), `a settings file was kept aside: ${files}`);
    assert.ok(!log.some((l) => l.includes('corrupt')), log.join('\n'));
    if (files.includes('settings.json'))
      JSON.parse(await page.evaluate(() => FS.readFile('/data/settings.json', { encoding: 'utf8' })));
    console.log(`figure: closed with ${saves} saves done; the next visit found Sounds ${s.GameData.Sounds}, ` +
                `files ${files.join(' ')}`);
  } finally {
    await context.close();
  }
});
