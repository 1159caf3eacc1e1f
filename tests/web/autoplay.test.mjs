// The built-in player in the page (?autoplay, ?autoplay=bad): it plays the first level to the
// level-complete screen and presses continue, and what it won is in the browser's storage after
// a reload without it. The game's work per frame is printed for each step type it played.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, stop, open, firstFrame, state, until, phone } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await stop(env); });

function figure(text) { console.log(`figure: ${text}`); }

test('?autoplay plays the first level to the level-complete screen, continues, and the page keeps it', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?autoplay&seed=1');
    let s = await state(page);
    assert.equal(s.GameData.RealLevelIndex, 1);
    const coinsAtStart = s.GameData.Coins;

    // Played with no touch of ours; the frame figures kept per step type as the player goes.
    const work = {};
    let place = null;
    const takeFigures = async () => {
      const [ms, frames] = await page.evaluate(() => {
        const out = [Module._kelvara_frame_work_ms(), Module._kelvara_frame_count()];
        Module._kelvara_reset_frame_stats();
        return out;
      });
      if (place && frames > 0) {
        const w = (work[place] ??= { ms: 0, frames: 0 });
        w.ms += ms * frames;
        w.frames += frames;
      }
    };
    let sawComplete = false;
    const end = Date.now() + 240000;
    for (;;) {
      assert.ok(Date.now() < end, `the first level did not end in time; last state: ` +
                `${JSON.stringify(s.GameData).slice(0, 600)}\n${page.log.slice(-20).join('\n')}`);
      s = await state(page);
      const step = s.GameData.CurStep;
      const now = s.GameData.GameStarted && step !== null && s.level?.steps?.[step]
        ? s.level.steps[step].type : null;
      if (now !== place) {
        await takeFigures();
        place = now;
      }
      if (s.ui.levelCompleteScreen?.active) sawComplete = true;
      // Continue pressed: the second level's task panel.
      if (s.GameData.RealLevelIndex === 2) break;
      await page.waitForTimeout(100);
    }
    await takeFigures();
    assert.ok(sawComplete, 'the level-complete screen never showed');
    assert.ok(s.GameData.Coins > coinsAtStart, `no coins won: ${s.GameData.Coins}`);
    for (const [type, w] of Object.entries(work))
      figure(`autoplay ${type} frame: ${(w.ms / w.frames).toFixed(1)} ms of game work on average ` +
             `over ${w.frames} frames (headless Chromium, software WebGL)`);
    for (const type of ['fromBoxToSphere', 'sculpting', 'painting'])
      assert.ok(work[type]?.frames > 0, `the player never played a ${type} step: ${Object.keys(work)}`);

    // Saved in the browser's storage: the same level and coins after a reload without the player.
    const level = s.GameData.LevelIndex, coins = s.GameData.Coins;
    await page.waitForFunction(() => !Module.kelvaraStorageBusy(), null, { timeout: 10000 });
    await page.goto(env.url);
    await firstFrame(page);
    const after = await state(page);
    assert.deepEqual([after.GameData.LevelIndex, after.GameData.RealLevelIndex, after.GameData.Coins],
                     [level, 2, coins]);
    await page.waitForTimeout(1500);
    const still = await state(page);
    assert.equal(still.GameData.GameStarted, false, 'without ?autoplay nobody plays');
  } finally {
    await context.close();
  }
});

test('?autoplay=bad starts the built-in player too', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?autoplay=bad&seed=2');
    const s = await until(page, 'the player past the first step',
                          (s) => s.GameData.GameStarted && s.GameData.CurStep >= 1, 90000);
    assert.equal(s.level.steps[0].type, 'fromBoxToSphere');
  } finally {
    await context.close();
  }
});

test('a wrong ?autoplay value is said on the page, not played', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await context.newPage();
    await page.goto(env.url + '?autoplay=perfect');
    await page.waitForFunction(() => document.getElementById('message').className === 'problem');
    assert.match(await page.locator('#message').innerText(), /--autoplay: expected good or bad/);
  } finally {
    await context.close();
  }
});
