// The page's own files, kept so the game starts with the network off. Each build writes its own
// version below, so a new build is a new worker: it fetches that build's files into a cache of
// its own, takes over when the page asks (on the next visit, before the game starts), and
// deletes the old cache.
const version = '@KELVARA_BUILD_VERSION@';
const cacheName = 'kelvara-' + version;
const files = ['./', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
               'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  // Fresh from the server, not from the browser's HTTP cache: all or nothing.
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((f) => new Request(f, { cache: 'reload' })))));
});

// The page asks for this once it holds its start for the new build (see index.html).
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('kelvara-') && name !== cacheName) await caches.delete(name);
    // The first visit's page is this build's too: its reloads are served from here at once.
    await self.clients.claim();
  })());
});

// The page itself under any address (?seed=3, ?autoplay) is index.html; the build's files come
// from this build's cache; anything else goes to the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' || name === 'index.html') name = './';
  if (!files.includes(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(name === './' ? scope.href : new URL(name, scope).href);
    return kept || fetch(request);
  })());
});
