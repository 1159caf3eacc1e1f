// The page as an installed app: its manifest and icons, the service worker that keeps this
// build's files, a reload with the network off, and a new build taking over on the next visit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { start, stop, open, firstFrame, state, phone, buildDir } from './support.mjs';
import { serve } from '../../web/serve.mjs';
import { finish } from '../../web/finish_page.mjs';

let env;
before(async () => { env = await start(); });
after(async () => { await stop(env); });

// A PNG's width and height, from its header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('ascii'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

async function workerReady(page) {
  return page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    return reg.active.scriptURL;
  });
}

async function keptCaches(page) {
  return page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('kelvara-')));
}

test('the manifest names the game, its icons, colour, standalone display and portrait', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url);
    const href = await page.evaluate(() => document.querySelector('link[rel=manifest]')?.href);
    assert.ok(href, 'no manifest link');
    const manifest = await (await fetch(href)).json();
    assert.equal(manifest.name, 'Kelvara');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'portrait');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    const sizes = manifest.icons.map((i) => i.sizes).sort();
    assert.deepEqual(sizes, ['192x192', '512x512']);
    for (const icon of manifest.icons) {
      const bytes = Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer());
      assert.deepEqual(pngSize(bytes), icon.sizes.split('x').map(Number), icon.src);
    }
    // The page asked to keep its storage (a headless browser may say no; it must have asked).
    await page.waitForFunction(() => typeof window.kelvaraStoragePersisted === 'boolean');
  } finally {
    await context.close();
  }
});

test('with the network off, a reload starts the game from the kept files', async () => {
  const context = await env.browser.newContext(phone);
  try {
    const page = await open(context, env.url + '?seed=4');
    assert.match(await workerReady(page), /\/sw\.js$/);
    const version = readFileSync(resolve(buildDir, 'sw.js'), 'utf8').match(/const version = '([0-9a-f]+)'/)[1];
    assert.deepEqual(await keptCaches(page), ['kelvara-' + version]);
    await context.setOffline(true);
    await page.reload();
    await firstFrame(page);
    const s = await state(page);
    assert.ok(s.ui.taskPanel, 'the game did not start offline');
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller));
  } finally {
    await context.close();
  }
});

test('a new build replaces the old files on the next visit', async () => {
  // A copy of the build served on its own, so that it can be "rebuilt" under the page.
  const dir = mkdtempSync(join(tmpdir(), 'kelvara-web-'));
  cpSync(buildDir, dir, { recursive: true });
  const { server, url } = await serve(dir, 0);
  const context = await env.browser.newContext(phone);
  try {
    let page = await open(context, url);
    await workerReady(page);
    const [oldCache] = await keptCaches(page);
    await page.close();

    // The next build: a changed page, and so a new worker version.
    const html = readFileSync(join(dir, 'index.html'), 'utf8');
    writeFileSync(join(dir, 'index.html'), html.replace('</body>', '<!-- the next build -->\n</body>'));
    const version = finish(dir);
    assert.notEqual('kelvara-' + version, oldCache);

    page = await open(context, url);
    assert.match(await page.content(), /the next build/, 'the old page is still served');
    assert.deepEqual(await keptCaches(page), ['kelvara-' + version], 'the old files are still kept');
    assert.ok(page.log.every((l) => !l.includes('page error')), page.log.join('\n'));
  } finally {
    await context.close();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
