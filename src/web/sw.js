// The game's service worker: after a first visit the game starts and plays the computer with no
// network. Its files are precached under a cache named after their version and served from there; the
// page itself is asked of the network first (a new build shows at once) and taken from the cache when
// the network is gone. A new version installs beside the running one and takes over on the next start.
// scripts/web-pack fills in the version and the build's file lists.
const VERSION = '__VERSION__';
const FILES = __FILES__;
// Fetched only when the game needs them (the full fonts), then kept like the others.
const LATER = __LATER__;
const CACHE = 'tictactics-' + VERSION;
const PAGE = 'tictactics.html';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('tictactics-') && name !== CACHE).map((name) => caches.delete(name)))));
});

function fileOf(url) {
  const name = url.pathname.slice(url.pathname.lastIndexOf('/') + 1);
  return name === '' ? PAGE : name;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  const file = fileOf(url);
  if (request.mode === 'navigate' || file === PAGE) {
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(CACHE).then((cache) => cache.put(PAGE, copy));
      }
      return response;
    }).catch(() => caches.open(CACHE).then((cache) => cache.match(PAGE)).then((page) => page || Response.error())));
    return;
  }
  if (FILES.includes(file)) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(file)).then((cached) => cached || fetch(request)));
  } else if (LATER.includes(file)) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(file).then((cached) => cached || fetch(request).then((response) => {
      if (response.ok) cache.put(file, response.clone());
      return response;
    }))));
  }
});
