// The game's service worker: after the first visit the game starts with no network.
//
// Each build's files are kept in a cache of their own version ("tigerhunt-" and the version). A
// new build's worker differs from the old one (its version and its list), so the browser installs
// it beside the old one: it fetches and keeps the new files, takes over, and deletes the older
// versions' caches. The game's files are named by their content's hash, so they are answered from
// the cache; the page is asked of the network first (a new build reaches the player at once) and
// answered from the cache when the network fails.
'use strict';
const SITE = @@SITE@@;
const CACHE = 'tigerhunt-' + SITE.version;
const PAGE = './';
const HASHED = /\.[0-9a-f]{12}\.[A-Za-z0-9.]+$/;
const FILES = [PAGE, 'manifest.webmanifest', ...Object.values(SITE.files).map((f) => f.url)];

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches.open(CACHE)
      // The hashed files never change: those the page has just fetched come from the browser's
      // HTTP cache. The page and the manifest are checked with the server.
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: HASHED.test(f) ? 'default' : 'no-cache' }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tigerhunt-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page: the network's, or this version's when there is no network.
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match(PAGE)).then((hit) => hit || Response.error())));
    return;
  }
  event.respondWith(
    caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true })).then((hit) => hit || fetch(request)));
});
