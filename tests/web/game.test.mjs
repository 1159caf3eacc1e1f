// The web build in headless Chromium on a phone-sized page with touch: it fills the screen
// and draws the game (again after a lost GL context), the task panel's OK and the
// box-to-sphere step are played with real touches, the settings survive a reload (a broken
// settings file is kept aside), a missing WebGL2 is said plainly, a wide screen gets the
// game letterboxed and played by mouse and keys, and the first level played by touch up to
// its painting step shows the paint on the head. The figures (download size, time to first
// frame, frame time, the painted share) are printed as measured.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { resolve } from 'node:path';
import { start, stop, open, firstFrame, state, until, waitFrames, button, tapButton, Finger, toPage,
         look, phone, buildDir } from './support.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await stop(env); });

function figure(text) { console.log(`figure: ${text}`); }

test('the whole page is under 1.5 MB compressed', () => {
  let total = 0;
  for (const name of readdirSync(buildDir).sort()) {
    const bytes = readFileSync(resolve(buildDir, name));
    const packed = gzipSync(bytes, { level: 9 }).length;
    figure(`${name} ${bytes.length} bytes, ${packed} gzipped`);
    total += packed;
  }
  figure(`the whole page (every file of build/web, gzip -9) ${(total / 1e6).toFixed(2)} MB`);
  assert.ok(total < 1.5e6, `the page is ${total} bytes gzipped`);
});

test('the page fills a portrait phone screen at its pixel ratio and draws the game', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url);
    figure(`time to first frame ${Math.round(await page.evaluate(() => Module.kelvaraFirstFrameMs))} ms ` +
           '(from navigation, headless Chromium, software WebGL)');
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height, bw: c.width, bh: c.height };
    });
    assert.deepEqual([box.x, box.y, box.w, box.h], [0, 0, 390, 844]);
    assert.deepEqual([box.bw, box.bh], [780, 1688], 'the backing store is CSS size x 2');
    const s = await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    assert.deepEqual(s.screen, [780, 1688]);
    assert.equal(s.GameData.TaskPanelShowingNow, true);
    assert.equal(await page.locator('#message').isVisible(), false, 'the loading text is gone');

    // The picture: many colours, the OK button green where the game says it is, the wall above.
    const ok = await button(page, 'taskPanelOkButton');
    const checkPicture = async (when) => {
      const seen = await look(page, [ok, { x: 195, y: 40 }]);
      assert.ok(seen.colours > 200, `${when}: only ${seen.colours} colours on screen`);
      const [[r, g, b], wall] = seen.at;
      assert.ok(g > r + 40 && g > b + 40, `${when}: the OK button is not green: ${seen.at[0]}`);
      // The wall takes one of the room's pastel skins: light, and not grey.
      const spread = Math.max(...wall.slice(0, 3)) - Math.min(...wall.slice(0, 3));
      assert.ok(Math.min(...wall.slice(0, 3)) > 150 && spread > 12, `${when}: no pastel wall at the top: ${wall}`);
    };
    await checkPicture('at the start');

    // A lost GL context (a phone's page in the background) comes back with the same picture.
    await page.evaluate(() => { window.loseIt = GLctx.getExtension('WEBGL_lose_context'); loseIt.loseContext(); });
    await page.waitForFunction(() => GLctx.isContextLost());
    await waitFrames(page, 3);
    await page.evaluate(() => loseIt.restoreContext());
    await page.waitForFunction(() => !GLctx.isContextLost());
    await waitFrames(page, 3);
    assert.ok(page.log.some((l) => l.includes('WebGL context is back')), page.log.join('\n'));
    await checkPicture('after the context came back');
  } finally {
    await context.close();
  }
});

test('OK and the box-to-sphere step played with touch drags to its step-done button', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?seed=3');
    const finger = await Finger.on(page);
    let s = await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    assert.equal(s.level.steps[0].type, 'fromBoxToSphere');
    const audioBefore = await page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state));

    await tapButton(finger, 'taskPanelOkButton');
    s = await until(page, 'the panel to close', (s) => !s.GameData.TaskPanelShowingNow);
    assert.equal(s.GameData.GameStarted, true);
    // Audio starts with the first touch, as browsers allow.
    const audioAfter = await page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state));
    assert.deepEqual(audioAfter, audioBefore.map(() => 'running'), `audio was ${audioBefore}`);
    s = await until(page, 'play to start after the camera flight', (s) => s.controller.started);
    const start = s.face.views[0].spherify;

    // Dragging down the screen rounds the lump; the frame time is taken over the drags.
    await page.evaluate(() => Module._kelvara_reset_frame_stats());
    await finger.drag({ x: 195, y: 150 }, { x: 195, y: 600 });
    s = await state(page);
    const rounded = s.face.views[0].spherify;
    assert.ok(rounded > start + 50, `spherify went from ${start} to ${rounded}`);
    // Dragging up squares it again, a little.
    await finger.drag({ x: 195, y: 500 }, { x: 195, y: 400 }, 4);
    s = await state(page);
    assert.ok(s.face.views[0].spherify < rounded, `up from ${rounded} gave ${s.face.views[0].spherify}`);
    const work = await page.evaluate(() => [Module._kelvara_frame_work_ms(), Module._kelvara_frame_max_work_ms(),
                                            Module._kelvara_frame_interval_ms(), Module._kelvara_frame_count()]);
    figure(`box-to-sphere frame: ${work[0].toFixed(1)} ms of work on average (longest ${work[1].toFixed(1)} ms), ` +
           `${work[2].toFixed(1)} ms between frames, over ${work[3]} frames (headless Chromium, software WebGL)`);

    // The step-done button comes 3 s after the first press; pressing it ends the step.
    await until(page, 'the step-done button', (s) => s.ui.stepDoneButton && s.ui.stepDoneButton.active, 20000);
    let done = null;
    for (let i = 0; i < 100 && !done; i++) {
      done = await button(page, 'stepDoneButton');
      if (!done) await waitFrames(page, 1);
    }
    assert.ok(done, 'the step-done button never became pressable');
    assert.equal(s.GameData.CurStep, 0);
    await finger.tap(done);
    s = await until(page, 'the next step', (s) => s.GameData.CurStep === 1);
    assert.equal(s.level.steps[1].type !== 'fromBoxToSphere', true);
  } finally {
    await context.close();
  }
});

test('the settings survive a reload of the page, and a broken file is kept aside', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url);
    const finger = await Finger.on(page);
    let s = await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    await tapButton(finger, 'taskPanelOkButton');
    s = await until(page, 'the sounds button', (s) => !s.GameData.TaskPanelShowingNow);
    assert.equal(s.GameData.Sounds, 1);
    let sounds = null;
    for (let i = 0; i < 200 && !sounds; i++) {
      sounds = await button(page, 'soundsButton');
      if (!sounds) await waitFrames(page, 1);
    }
    assert.ok(sounds, 'the sounds button never showed');
    const saves = await page.evaluate(() => Module.kelvaraStorageSaves);
    await finger.tap(sounds);
    s = await until(page, 'the sound to go off', (s) => s.GameData.Sounds === 0);
    await page.waitForFunction((n) => Module.kelvaraStorageSaves > n, saves, { timeout: 10000 });
    const stored = await page.evaluate(() => JSON.parse(FS.readFile('/data/settings.json', { encoding: 'utf8' })));
    assert.equal(stored.Sounds, 0);

    await page.reload();
    await firstFrame(page);
    s = await state(page);
    assert.equal(s.GameData.Sounds, 0, 'the sound is on again after the reload');
    assert.equal(s.ui.soundsButtonCross.active, true);

    // A file that cannot be read: kept aside under its own name, and play goes on from the start.
    // The count is read before the copy starts: a copy may finish before another evaluate runs.
    const before = await page.evaluate(() => {
      const n = Module.kelvaraStorageSaves;
      FS.writeFile('/data/settings.json', '{"Sounds": 0, ');
      Module.kelvaraSyncStorage();
      return n;
    });
    await page.waitForFunction((n) => Module.kelvaraStorageSaves > n, before, { timeout: 10000 });
    await page.reload();
    await firstFrame(page);
    s = await state(page);
    assert.equal(s.GameData.Sounds, 1, 'the defaults after a broken file');
    const files = await page.evaluate(() => FS.readdir('/data'));
    assert.ok(files.some((f) => /^settings\.json\.corrupt-\d+/.test(f)), `files: ${files}`);
    const kept = await page.evaluate(() => {
      const f = FS.readdir('/data').find((f) => f.startsWith('settings.json.corrupt-'));
      return FS.readFile('/data/' + f, { encoding: 'utf8' });
    });
    assert.equal(kept, '{"Sounds": 0, ', 'the broken file is kept as it was');
    assert.ok(page.log.some((l) => l.includes('settings') && l.includes('corrupt-')), page.log.join('\n'));
    // What was kept aside is in the browser's storage too, not only in memory.
    await page.reload();
    await firstFrame(page);
    const after = await page.evaluate(() => FS.readdir('/data'));
    assert.ok(after.some((f) => f.startsWith('settings.json.corrupt-')), `files after reload: ${after}`);
  } finally {
    await context.close();
  }
});

test('a browser without WebGL2 is told so plainly, and nothing is downloaded', async () => {
  const context = await env.browser.newContext(phone);
  try {
    await context.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    const page = await context.newPage();
    const asked = [];
    page.on('request', (r) => asked.push(new URL(r.url()).pathname));
    await page.goto(env.url);
    await page.waitForTimeout(500);
    const text = await page.locator('#message').innerText();
    assert.match(text, /needs WebGL2/);
    assert.ok(!asked.some((p) => /index\.(js|wasm|data)$/.test(p)), `requested: ${asked}`);
  } finally {
    await context.close();
  }
});

test('a wide screen shows the game as a centred portrait column, played with the mouse and keys', async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 720 } });
  try {
    const page = await open(context, env.url + '?designer&seed=2');
    const r = await page.evaluate(() => {
      const b = document.getElementById('canvas').getBoundingClientRect();
      return [b.left, b.top, b.width, b.height];
    });
    assert.deepEqual(r, [(1280 - 405) / 2, 0, 405, 720]);
    let s = await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    assert.deepEqual(s.screen, [405, 720]);
    assert.equal(s.GameData.IsGameDesigner, true, '?designer turns designer mode on');
    const ok = await button(page, 'taskPanelOkButton');
    await page.mouse.move(ok.x, ok.y);
    await page.mouse.down();
    await waitFrames(page, 2);
    await page.mouse.up();
    s = await until(page, 'the panel to close', (s) => !s.GameData.TaskPanelShowingNow);
    assert.equal(s.GameData.GameStarted, true);
    // The designer's keys: A starts the game again.
    assert.ok(!page.log.some((l) => l.includes('RESTART')));
    await page.keyboard.press('KeyA');
    await waitFrames(page, 3);
    assert.ok(page.log.some((l) => l.includes('RESTART')), page.log.join('\n'));
  } finally {
    await context.close();
  }
});

test('a phone at three times the density draws the game at most 1920 pixels tall', async () => {
  const context = await env.browser.newContext({ ...phone, deviceScaleFactor: 3 });
  try {
    const page = await open(context, env.url);
    const backing = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(backing, [1170, 2532]);
    const s = await state(page);
    assert.deepEqual(s.screen, [887, 1920]);
  } finally {
    await context.close();
  }
});

// A world point on the game's screen (pixels from the bottom left), through the camera as the
// state gives it (looking along +z, unturned).
function project(s, p) {
  const c = s.camera.position, f = (s.screen[1] / 2) / Math.tan((s.camera.fieldOfView * Math.PI) / 360);
  const z = p[2] - c[2];
  return [s.screen[0] / 2 + ((p[0] - c[0]) / z) * f, s.screen[1] / 2 + ((p[1] - c[1]) / z) * f];
}

test('a level played by touch to the painting step, where the spray paints the head', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?seed=3');
    const finger = await Finger.on(page);
    await until(page, 'the task panel to open', (s) => s.ui.taskPanel.active && s.ui.taskPanelOkButton.alpha === 1);
    await tapButton(finger, 'taskPanelOkButton');
    await until(page, 'play to start', (s) => s.controller.started);
    const pressDone = async (step) => {
      const shown = await until(page, 'the step-done button', (s) => s.ui.stepDoneButton && s.ui.stepDoneButton.active, 30000);
      assert.equal(shown.GameData.CurStep, step);
      let done = null;
      for (let i = 0; i < 100 && !done; i++) {
        done = await button(page, 'stepDoneButton');
        if (!done) await waitFrames(page, 1);
      }
      await finger.tap(done);
      await until(page, 'the next step', (s) => s.GameData.CurStep === step + 1 && s.controller.started, 30000);
    };
    // The lump squeezed round, then every point dragged onto its target.
    for (let i = 0; i < 3; i++) {
      await finger.drag({ x: 195, y: 150 }, { x: 195, y: 600 }, 8);
      await finger.drag({ x: 195, y: 600 }, { x: 195, y: 150 }, 8);
    }
    await pressDone(0);
    let s = await state(page);
    assert.deepEqual(s.camera.rotation, [0, 0, 0]);
    for (const point of s.face.views[s.face.CurView].deformationPoints) {
      const from = await toPage(page, point.screen[0], point.screen[1]);
      const to = await toPage(page, ...project(s, point.targetPos));
      await finger.drag(from, to, 10);
    }
    await pressDone(1);
    // A colour, then the finger held at the right so the head turns, sweeping up and down.
    s = await until(page, 'the colour buttons', (s) => Object.keys(s.ui).some((n) => n.startsWith('PaintColorButton')));
    await tapButton(finger, Object.keys(s.ui).find((n) => n.startsWith('PaintColorButton')));
    s = await until(page, 'the colour chosen', (s) => s.controller.colorChoosed);
    const colour = s.GameData.CurrentColor.slice(0, 3);
    const x = 390 * 0.88;
    await finger.down({ x, y: 250 });
    for (let sweep = 0; sweep < 6; sweep++) {
      for (let i = 1; i <= 12; i++) {
        const t = sweep % 2 === 0 ? i / 12 : 1 - i / 12;
        await finger.move({ x, y: 250 + 250 * t });
        await waitFrames(page, 1);
      }
    }
    s = await state(page);
    await finger.up();
    assert.ok(s.face.paintRatio > 0.2, `painted only ${s.face.paintRatio}`);
    // The paint is drawn on the GPU copy of the head's texture: it shows on the head, in the
    // colour chosen. How much of the front is painted by now depends on the page's frame rate:
    // a grid over the head, a quarter of it painted at least.
    const head = s.face.views[s.face.CurView].screen;
    const points = [];
    for (const dx of [-0.2, -0.07, 0.07, 0.2])
      for (const dy of [-0.06, 0.02, 0.1])
        points.push(await toPage(page, head[0] + dx * s.screen[0], head[1] + dy * s.screen[1]));
    const seen = await look(page, points);
    const strongest = colour.indexOf(Math.max(...colour)), weakest = colour.indexOf(Math.min(...colour));
    const painted = seen.at.filter((p) => p[strongest] > p[weakest] + 40);
    figure(`painted share ${s.face.paintRatio.toFixed(3)}; pixels on the head ${JSON.stringify(seen.at)} ` +
           `for the colour ${JSON.stringify(colour)}`);
    assert.ok(painted.length >= 3, `the head does not show the paint: ${JSON.stringify(seen.at)} ` +
              `for ${JSON.stringify(colour)}\n${page.log.join('\n')}`);
    assert.ok(!page.log.some((l) => l.includes('cannot be drawn into')),
              `the strokes were sent as texels, not painted on the GPU:\n${page.log.join('\n')}`);
  } finally {
    await context.close();
  }
});
