// The browser build played in headless Chromium, as a person plays it: the page loads, the
// splash hands over to the privacy question and then to the menu, a tap claims the daily reward,
// the coins survive a reload, and Play reaches the hunt. Screenshots of the menu and of the hunt
// are written to OUT, and what matters in them is checked with a tolerance: the game fills the
// page (letterboxed in black beyond 4:3 and 21:9), and the interface's buttons are drawn where
// the game says they are. On the way, the first tap starts the sound, a second tab refuses to
// start, the settings' slider sets the master volume, the browser's Back closes a panel, a finger
// steers the tiger, the screen is kept awake in the hunt, and hiding the page holds the game.
// Then the web app: it is installable, a reload revalidates the page (a 304) and fetches nothing
// else, it starts with the network cut, and a new build replaces the old one's files. At the end
// the page is a phone, held upright and then sideways, and a very wide screen. Then, each in a
// browser of its own: a daily claim is durable within 50 ms and survives a page crashed, a browser
// killed or a page left right after (twelve days' claims); a browser whose storage is full, a
// private window and one that keeps no site data: the page says so, keeps trying and saves once
// it can; and an uncaught error and a rejected promise: the player is told and the next problem
// report carries both.
//
//   node tests/web/browser_test.mjs SITE OUT
//
// SITE is build/web/site (served from a copy in OUT, which the test changes to a new build). Needs Chromium (/usr/bin/chromium, or $CHROMIUM) and puppeteer-core and
// pngjs from npm (scripts/web_setup.sh installs them; $TH_NODE_MODULES names where).
import { createRequire } from 'node:module';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.TH_NODE_MODULES || path.join(process.env.HOME || '', '.cache/tigerhunt-web/npm/node_modules');
const require = createRequire(path.join(modules, 'x.js'));
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');
const { serve } = await import(path.join(here, '..', '..', 'scripts', 'web_serve.mjs'));

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node tests/web/browser_test.mjs SITE OUT');
  process.exit(2);
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The state of the page's Web Audio context, once the game has opened its sound.
async function soundState(page) {
  return page.evaluate(() => {
    const sdl = window.Module && window.Module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
  });
}

async function status(page) {
  return page.evaluate(() => {
    const m = window.Module;
    if (!m || !m._th_web_status || !m.ready) return {};
    return JSON.parse(m.UTF8ToString(m._th_web_status()));
  });
}

// Waits until `test(status)` holds; the last status, or null after `seconds`.
async function until(page, seconds, test) {
  const end = Date.now() + seconds * 1000;
  let s = {};
  while (Date.now() < end) {
    s = await status(page);
    if (test(s)) return s;
    await sleep(100);
  }
  console.log(`  (gave up waiting; last status ${JSON.stringify(s)})`);
  return null;
}

// An interface object's rectangle in CSS pixels of the page, or null while it is not shown.
async function rectOf(page, objectPath) {
  return page.evaluate((p) => {
    const m = window.Module;
    if (!m || !m.ready) return null;
    const text = m.UTF8ToString(m.ccall('th_web_rect', 'number', ['string'], [p]));
    if (!text) return null;
    const [x, y, w, h] = text.split(' ').map(Number);
    const box = m.canvas.getBoundingClientRect();
    const k = box.width / m.canvas.width;
    return { x: box.left + x * k, y: box.top + y * k, w: w * k, h: h * k };
  }, objectPath);
}

async function untilShown(page, objectPath, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await rectOf(page, objectPath);
    if (r) return r;
    await sleep(100);
  }
  return null;
}

const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });

// Closes the advertisements the game shows (the app-open ad over the menu, an interstitial) with a
// click on their close button; how many it closed.
async function closeAds(page, seconds = 1.5) {
  let closed = 0;
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await rectOf(page, '#ad-close');
    if (r) {
      await page.mouse.click(centre(r).x, centre(r).y);
      ++closed;
      await sleep(200);
    } else {
      await sleep(100);
    }
  }
  return closed;
}

async function shoot(page, name) {
  const file = path.join(out, name);
  const data = await page.screenshot({ path: file });
  console.log(`     screenshot: ${file}`);
  return PNG.sync.read(Buffer.from(data));
}

function pixel(png, x, y) {
  const i = (Math.round(y) * png.width + Math.round(x)) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

// The mean colour of a box and how far its pixels stray from it.
function boxStats(png, r) {
  let n = 0, sum = [0, 0, 0];
  const px = [];
  for (let y = Math.ceil(r.y); y < Math.floor(r.y + r.h); y += 2)
    for (let x = Math.ceil(r.x); x < Math.floor(r.x + r.w); x += 2) {
      const p = pixel(png, x, y);
      px.push(p);
      for (let c = 0; c < 3; ++c) sum[c] += p[c];
      ++n;
    }
  const mean = sum.map((v) => v / Math.max(1, n));
  let spread = 0;
  for (const p of px) spread += Math.abs(p[0] - mean[0]) + Math.abs(p[1] - mean[1]) + Math.abs(p[2] - mean[2]);
  return { mean, spread: spread / Math.max(1, n) };
}

// Checks of a picture: black bars outside the game's box (where it does not fill the picture), a
// drawn picture inside it, and each named button drawn inside its rectangle (it differs from the
// picture just around it). `minSpread`: how far the box's pixels must stray from their mean (a
// blank canvas: 0).
function checkPicture(png, box, what, buttons, minSpread = 20) {
  const bars = [];
  if (box.x > 4) bars.push({ x: 0, y: 0, w: box.x - 1, h: png.height });
  if (box.y > 4) bars.push({ x: 0, y: 0, w: png.width, h: box.y - 1 });
  for (const bar of bars) {
    const s = boxStats(png, bar);
    check(Math.max(...s.mean) < 8 && s.spread < 4, `${what}: the letterbox outside the game's box is black (mean ${s.mean.map(Math.round)})`);
  }
  const inside = boxStats(png, { x: box.x + 2, y: box.y + 2, w: box.w - 4, h: box.h - 4 });
  check(inside.spread > minSpread, `${what}: the game's box holds a picture, not a flat colour (spread ${inside.spread.toFixed(1)})`);
  for (const [name, r] of buttons) {
    const button = boxStats(png, { x: r.x + r.w * 0.15, y: r.y + r.h * 0.2, w: r.w * 0.7, h: r.h * 0.6 });
    const ring = { x: r.x - 14, y: r.y - 14, w: r.w + 28, h: 10 };
    const around = boxStats(png, ring);
    const diff = button.mean.reduce((a, v, c) => a + Math.abs(v - around.mean[c]), 0);
    check(diff > 30, `${what}: ${name} is drawn in its rectangle (it differs from above it by ${diff.toFixed(0)})`);
  }
}

await fs.mkdir(out, { recursive: true });
const profile = path.join(out, 'profile');
await fs.rm(profile, { recursive: true, force: true });

// The site is served from a copy, which becomes a new build half way.
const live = path.join(out, 'live');
await fs.rm(live, { recursive: true, force: true });
await fs.cp(site, live, { recursive: true });
const siteOf = async (dir) => JSON.parse((await fs.readFile(path.join(dir, 'sw.js'), 'utf8')).match(/^const SITE = (.*);$/m)[1]);
const built = await siteOf(live);

// What the server answered: [path, status, encoding].
let served = [];
const listen = async (port) => {
  const started = await serve(live, port);
  started.server.on('request', (req, res) =>
    res.on('finish', () => served.push([req.url, res.statusCode, res.getHeader('content-encoding') || ''])));
  return started;
};
let { server, url } = await listen(0);
const asRoot = process.getuid?.() === 0;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  // Chromium's software WebGL 2 (SwiftShader) where there is no GPU. Chromium will not start as
  // root with its sandbox.
  args: [...(asRoot ? ['--no-sandbox'] : []), '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  // A window of 16:10: the game fills it.
  defaultViewport: { width: 1280, height: 800 },
});
let page;
try {
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });

  // ---- the first start: the module, the content, the first frame ----
  const started = Date.now();
  await page.goto(url);
  const first = await until(page, 20, (s) => s.steps > 0);
  const startMs = await page.evaluate(() => window.Module.thFirstFrameMs || -1);
  check(first && first.scene === 'Splash', `the first frame is the splash's (${first && first.scene})`);
  check(startMs > 0 && startMs < 3000, `the page's start (module, content, first frame): ${Math.round(startMs)} ms, under 3 s`);
  console.log(`     wall time to the first frame seen: ${Date.now() - started} ms`);
  const wasm = served.find(([p]) => p === '/' + built.files['tigerhunt.wasm'].url);
  check(wasm && wasm[1] === 200 && wasm[2] === 'br', `the module comes brotli-compressed under its hashed name (${wasm && wasm.join(' ')})`);

  check((await soundState(page)) !== 'none', 'the game opens its sound through Web Audio');
  // A phone's browser holds the sound until the first tap. Headless Chromium lets it play at
  // once, so it is held here as a phone would hold it.
  await page.evaluate(() => window.Module.SDL2.audioContext.suspend());
  const soundBefore = await soundState(page);

  // ---- the splash hands over to the privacy question, a tap answers it ----
  check((await until(page, 10, (s) => s.scene === 'Consent')) !== null, 'the splash hands over to the consent scene');
  const accept = await untilShown(page, 'Canvas/PrivacyCanvas/AdPanel/AcceptButton', 20);
  check(accept !== null, 'the privacy question is asked');
  if (accept) await page.touchscreen.tap(centre(accept).x, centre(accept).y);
  const menu = await until(page, 5, (s) => s.scene === 'MainMenu');
  check(menu !== null, 'a tap on Accept (a touch) reaches the menu');
  const soundAfter = await soundState(page);
  check(soundBefore === 'suspended' && soundAfter === 'running', `the first tap starts the sound (${soundBefore} -> ${soundAfter})`);
  const device = await page.evaluate(() => window.thDevice);
  check(device.fullscreen === '', `a touch where the mouse is the main pointer does not ask for the whole screen (${device.fullscreen})`);

  // ---- the daily reward: claimed with a click; the store is saved to IndexedDB ----
  console.log(`     advertisements closed: ${await closeAds(page)}`);
  const claim = await untilShown(page, 'Canvas/RewardsCanvas/ClaimButton', 5);
  check(claim !== null, 'the daily reward is offered on a fresh install');
  await sleep(700);  // the calendar's fade-in
  const menuShot = await shoot(page, 'menu.png');
  const canvasBox = () => page.evaluate(() => {
    const r = window.Module.canvas.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
  const box = await canvasBox();
  check(Math.abs(box.w - 1280) < 2 && Math.abs(box.h - 800) < 2, `the canvas fills the 16:10 page (${box.w}x${box.h})`);
  checkPicture(menuShot, box, 'menu', claim ? [['the claim button', claim]] : []);
  const before = await status(page);
  const savesBefore = await page.evaluate(() => window.Module.thSaved || 0);
  if (claim) await page.mouse.click(centre(claim).x, centre(claim).y);
  const paid = await until(page, 3, (s) => s.coins > before.coins);
  check(paid !== null, `the claim pays coins (${before.coins} -> ${paid && paid.coins})`);
  // The frame that paid committed the store and started a save to IndexedDB: it ends.
  const savesSince = (from) => page.evaluate(async (from) => {
    const m = window.Module;
    for (let i = 0; i < 50 && (m.thSaving || (m.thSaved || 0) <= from); ++i) await new Promise((r) => setTimeout(r, 100));
    return m.thSaving ? -1 : (m.thSaved || 0) - from;
  }, from);
  const saves = await savesSince(savesBefore);
  check(saves > 0, `the store is saved to IndexedDB after the claim (${saves} saves)`);

  // ---- a second tab does not start a second game on the same store ----
  const second = await browser.newPage();
  await second.goto(url);
  await sleep(3000);
  const secondSays = await second.evaluate(() => [!!(window.Module && window.Module.ready),
    getComputedStyle(document.getElementById('failed')).display, document.getElementById('reason').textContent]);
  check(!secondSays[0] && secondSays[1] === 'flex' && /already open/.test(secondSays[2]),
    `a second tab says the game is already open (${secondSays[2]})`);
  await second.close();
  await page.bringToFront();

  // ---- a reload keeps the coins; the question is not asked again ----
  await page.reload();
  // The second start asks for a rating once: declined.
  const cancel = await untilShown(page, 'Canvas/PrivacyCanvas/RateUsPrompt/CancelButton', 20);
  check(cancel !== null, 'the second start asks for a rating');
  check((await rectOf(page, 'Canvas/PrivacyCanvas/AdPanel/AcceptButton')) === null, 'and does not ask the privacy question again');
  if (cancel) {
    await sleep(500);  // the prompt's fade-in
    await page.mouse.click(centre(cancel).x, centre(cancel).y);
  }
  const again = await until(page, 20, (s) => s.scene === 'MainMenu');
  if (!again) await shoot(page, 'failed-reload.png');
  await closeAds(page);
  check(again !== null && paid !== null && again.coins === paid.coins,
    `after a reload the menu comes back with the coins (${again && again.coins}, earned ${paid && paid.coins})`);

  // ---- the master volume: the settings' slider, dragged with the mouse ----
  const settings = await untilShown(page, 'Canvas/MenuBar/SettingButton', 3);
  if (settings) {
    await page.mouse.click(centre(settings).x, centre(settings).y);
    const slider = await untilShown(page, 'Canvas/SettingsPanel/VolumeSlider', 3);
    check(slider !== null, 'Settings opens with its volume slider');
    if (slider) {
      await sleep(400);
      const from = (await status(page)).volume;
      const y = slider.y + slider.h / 2;
      await page.mouse.move(slider.x + slider.w * 0.9, y);
      await page.mouse.down();
      for (let i = 1; i <= 10; ++i) {
        await page.mouse.move(slider.x + slider.w * (0.9 - i * 0.06), y);
        await sleep(30);
      }
      await page.mouse.up();
      await sleep(200);
      const to = (await status(page)).volume;
      check(to < from - 0.3 && to > 0.1, `dragging the slider turns the master volume down (${from.toFixed(2)} -> ${to.toFixed(2)})`);
      // The browser's Back closes the panel and stays in the game.
      await page.evaluate(() => history.back());
      await sleep(500);
      const closed = (await rectOf(page, 'Canvas/SettingsPanel')) === null;
      const stayed = (await status(page)).scene === 'MainMenu' && page.url() === url;
      check(closed && stayed, `the browser's Back closes the settings and stays in the game (closed ${closed}, menu ${stayed})`);
      const close = await rectOf(page, 'Canvas/SettingsPanel/CloseButton');
      if (close) await page.mouse.click(centre(close).x, centre(close).y);
      await sleep(300);
    }
  }

  // ---- Play reaches the hunt ----
  const play = await untilShown(page, 'Canvas/MenuBar/PlayButton', 5);
  check(play !== null, 'the menu shows its Play button');
  if (play) {
    const closeCalendar = await rectOf(page, 'Canvas/RewardsCanvas/CloseButton');
    if (closeCalendar) await page.mouse.click(centre(closeCalendar).x, centre(closeCalendar).y);
    await sleep(300);
    await page.touchscreen.tap(centre(play).x, centre(play).y);
    // The play button opens the tiger's panel; its own Play starts the hunt.
    const skinPlay = await untilShown(page, 'Canvas/TigerTab/SkinPanel/PlayButton', 3);
    if (skinPlay) {
      await sleep(300);
      await page.touchscreen.tap(centre(skinPlay).x, centre(skinPlay).y);
    }
  }
  const hunt = await until(page, 8, (s) => s.scene === 'GamePlay');
  check(hunt !== null, 'a tap on Play reaches the hunt');
  if (hunt) {
    console.log(`     advertisements closed: ${await closeAds(page, 2.5)}`);
    const bite = await rectOf(page, 'Canvas/Controls/BiteButton');
    const huntShot = await shoot(page, 'hunt.png');
    checkPicture(huntShot, box, 'hunt', bite ? [['the Bite button', bite]] : []);
    check(bite !== null, 'the hunt shows its Bite button');
    // The view follows the player's tiger from behind: its orange coat is at the middle of the box.
    let coat = 0, seen = 0;
    for (let y = box.y + box.h * 0.45; y < box.y + box.h * 0.7; y += 2)
      for (let x = box.x + box.w * 0.47; x < box.x + box.w * 0.53; x += 2) {
        const [r, g, b] = pixel(huntShot, x, y);
        if (r > 120 && r - b > 80 && g < r * 0.8) ++coat;
        ++seen;
      }
    check(coat / seen > 0.12, `the tiger's coat is at the middle of the hunt (${(100 * coat / seen).toFixed(0)}% of the pixels there)`);

    // A finger on open ground is the steering stick: pushed up, the tiger walks away from where it was.
    const from = (await status(page)).player;
    const base = { x: box.x + box.w * 0.2, y: box.y + box.h * 0.75 };
    await page.touchscreen.touchStart(base.x, base.y);
    for (let i = 1; i <= 5; ++i) {
      await page.touchscreen.touchMove(base.x, base.y - i * 16);
      await sleep(30);
    }
    await sleep(1500);
    const to = (await status(page)).player;
    await page.touchscreen.touchEnd();
    const moved = from && to ? Math.hypot(to[0] - from[0], to[1] - from[1]) : 0;
    check(moved > 1, `the touch stick walks the tiger (${moved.toFixed(2)} units in 1.5 s)`);
    const s = await status(page);
    check(s.scene === 'GamePlay' && s.steps > hunt.steps + 60, `the hunt runs (${s.steps - hunt.steps} steps in 2.5 s)`);
    console.log(`     a hunt step takes ${Number(s.stepMs).toFixed(3)} ms in the page (running mean)`);
    const lock = await page.evaluate(() => window.thDevice.wakeLock);
    check(lock === 'held', `the screen is kept awake during the hunt (wake lock ${lock})`);

    // ---- hidden (another tab in front), the hunt stands still, its sound is suspended and the
    // store is saved; back, it waits under "Tap to continue" until a tap ----
    const savedBefore = await page.evaluate(() => window.Module.thSaved || 0);
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(300);
    const hidden = await page.evaluate(() => document.visibilityState);
    const held = await status(page);
    const soundHidden = await soundState(page);
    const savedHidden = await savesSince(savedBefore);
    await sleep(1000);
    await other.close();
    await page.bringToFront();
    await sleep(1000);
    const back = await status(page);
    check(hidden === 'hidden' && held.away === true && back.away === true && back.time === held.time,
      `hidden and back, the hunt stands still (${hidden}; away ${held.away}, ${back.away}; time ${held.time} -> ${back.time})`);
    check(soundHidden === 'suspended', `hidden, the sound is suspended (${soundHidden})`);
    check(savedHidden > 0, `hidden, the store is saved (${savedHidden} saves)`);
    const coverShot = await shoot(page, 'away.png');
    checkPicture(coverShot, box, 'back from hiding', []);
    await page.mouse.click(box.x + box.w / 2, box.y + box.h * 0.4);
    const going = await until(page, 3, (s) => !s.away && s.time > back.time + 0.2);
    check(going !== null && (await soundState(page)) === 'running', 'a tap lifts the cover: the hunt and its sound go on');

    // ---- F9: a problem report, downloaded, holding the recording so far ----
    const downloads = path.join(out, 'downloads');
    await fs.rm(downloads, { recursive: true, force: true });
    await fs.mkdir(downloads, { recursive: true });
    const browserCdp = await browser.target().createCDPSession();
    await browserCdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.keyboard.press('F9');
    let reportFile = null;
    for (let i = 0; i < 50 && !reportFile; ++i) {
      await sleep(100);
      reportFile = (await fs.readdir(downloads)).find((f) => /^report-.*\.json$/.test(f)) || null;
    }
    let report = null;
    if (reportFile) {
      await sleep(200);
      report = JSON.parse(await fs.readFile(path.join(downloads, reportFile), 'utf8'));
    }
    check(report && report.kind === 'tigerhunt problem report' && report.recording.includes('\nlaunch\n') &&
      report.screenshot.startsWith('iVBORw0KGgo') && report.store.some((f) => f.name === 'tigerhunt.db'),
      `F9 downloads a problem report with the recording, the store and a picture (${reportFile})`);
  }

  // ---- the web app: installable, its files kept by the service worker ----
  const controlled = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 50 && !navigator.serviceWorker.controller; ++i) await new Promise((r) => setTimeout(r, 100));
    return { controlled: !!navigator.serviceWorker.controller, caches: await caches.keys() };
  });
  check(controlled.controlled && controlled.caches.join() === 'tigerhunt-' + built.version,
    `a service worker controls the page and keeps this build's files (${controlled.caches.join()})`);
  const cdp = await page.createCDPSession();
  const installability = await cdp.send('Page.getInstallabilityErrors');
  check(installability.installabilityErrors.length === 0,
    `the browser finds the app installable (${JSON.stringify(installability.installabilityErrors)})`);
  const manifest = await (await fetch(url + 'manifest.webmanifest')).json();
  const sizes = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).join(', ');
  check(manifest.display === 'fullscreen' && manifest.orientation === 'landscape' && sizes === '192x192 any, 512x512 any, 512x512 maskable',
    `the manifest asks for the whole screen, sideways, with icons ${sizes}`);
  const icon = PNG.sync.read(await fs.readFile(path.join(live, manifest.icons[2].src)));
  const corner = pixel(icon, 2, 2), middle = pixel(icon, icon.width / 2, icon.height / 2);
  check(icon.width === 512 && icon.data[3] === 255 && corner.join() !== middle.join(),
    `the maskable icon is 512 px, opaque to its corners, the face in its middle (corner ${corner}, middle ${middle})`);

  // ---- a reload asks the server for the page only, which answers 304 ----
  served = [];
  await page.reload();
  check((await until(page, 20, (s) => s.steps > 0)) !== null, 'the reloaded page starts');
  const reloaded = served.map(([p, st]) => `${p} ${st}`).join(', ');
  check(served.length >= 1 && served.every(([p, st]) => !/\.[0-9a-f]{12}\./.test(p)) && served.some(([p, st]) => p === '/' && st === 304),
    `a reload fetches the page only, answered 304 (${reloaded})`);

  // ---- with the server gone the game starts from the service worker's files ----
  const port = new URL(url).port;
  server.closeAllConnections();
  await new Promise((r) => server.close(r));
  await page.reload();
  const offline = await until(page, 20, (s) => s.steps > 0);
  check(offline !== null && offline.scene === 'Splash', `with the network gone the game starts (${offline && offline.scene})`);
  ({ server, url } = await listen(Number(port)));

  // ---- a new build replaces the old one: its worker takes over and the old files are let go ----
  const next = { ...built, version: 'aaaaaaaaaaaa' };
  for (const name of ['sw.js', 'index.html']) {
    const file = path.join(live, name);
    await fs.writeFile(file, (await fs.readFile(file, 'utf8')).replaceAll(built.version, next.version));
    await fs.rm(file + '.br', { force: true });
    await fs.rm(file + '.gz', { force: true });
  }
  await page.reload();
  const replaced = await page.evaluate(async (want) => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    for (let i = 0; i < 100; ++i) {
      const keys = await caches.keys();
      if (keys.length === 1 && keys[0] === want) return keys;
      await new Promise((r) => setTimeout(r, 100));
    }
    return caches.keys();
  }, 'tigerhunt-' + next.version);
  check(replaced.join() === 'tigerhunt-' + next.version, `a new build's worker takes over and drops the old files (${replaced.join()})`);
  await page.reload();
  const updated = await until(page, 20, (s) => s.steps > 0);
  const version = await page.evaluate(() => SITE.version);
  check(updated !== null && version === next.version, `the new build's page starts (${version})`);

  // ---- a phone: held upright it asks to be turned; sideways the game fills the screen, drawn at
  // twice the CSS size, not at the phone's 3x; its first touch asks for the whole screen ----
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  await until(page, 20, (s) => s.steps > 0);
  const upright = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
  check(upright === 'flex', `held upright, the page asks for the phone to be turned (${upright})`);
  await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  await sleep(1000);
  const sideways = await page.evaluate(() => {
    const c = window.Module.canvas, r = c.getBoundingClientRect();
    return { rotate: getComputedStyle(document.getElementById('rotate')).display, x: r.left, y: r.top, w: r.width, h: r.height,
             bufW: c.width, bufH: c.height };
  });
  check(sideways.rotate === 'none', 'held sideways, the hint is gone');
  check(Math.abs(sideways.w - 844) < 2 && Math.abs(sideways.h - 390) < 2, `held sideways, the game fills the screen (${sideways.w}x${sideways.h})`);
  check(Math.abs(sideways.bufW - 2 * sideways.w) <= 2 && Math.abs(sideways.bufH - 2 * sideways.h) <= 2,
    `the phone's game draws at 2x (${sideways.bufW}x${sideways.bufH})`);
  const phoneShot = await shoot(page, 'phone.png');
  // The screenshot is in device pixels (3 per CSS pixel). The reloaded page shows the splash: a
  // title on a plain ground.
  checkPicture(phoneShot, { x: sideways.x * 3, y: sideways.y * 3, w: sideways.w * 3, h: sideways.h * 3 }, 'phone', [], 3);
  await page.touchscreen.tap(422, 300);
  await sleep(500);
  const asked = await page.evaluate(() => ({ ...window.thDevice, full: !!document.fullscreenElement }));
  check(asked.fullscreen === 'granted' && asked.full && asked.orientation !== '',
    `the phone's first touch asks for the whole screen and the landscape lock (fullscreen ${asked.fullscreen}, orientation ${asked.orientation})`);
  await page.evaluate(() => document.exitFullscreen().catch(() => {}));

  // ---- a very wide screen: the game keeps to 21:9, black at the sides ----
  await page.setViewport({ width: 1260, height: 400 });
  await sleep(1000);
  const wide = await canvasBox();
  check(Math.abs(wide.w / wide.h - 21 / 9) < 0.01 && Math.abs(wide.h - 400) < 2 && wide.x > 150,
    `on a 3.15:1 screen the game is the largest 21:9 box (${wide.w}x${wide.h} at ${wide.x})`);
  checkPicture(await shoot(page, 'wide.png'), wide, 'wide', [], 3);

  check(errors.length === 0, `no errors on the page${errors.length ? ': ' + errors.join(' | ') : ''}`);

  // ---- the download ----
  const module = await fs.readFile(path.join(site, built.files['tigerhunt.wasm'].url));
  const br = await fs.readFile(path.join(site, built.files['tigerhunt.wasm'].url + '.br'));
  check(br.length < 1.2 * 1024 * 1024 && zlib.brotliDecompressSync(br).equals(module),
    `the module: ${module.length} bytes, ${br.length} brotli-compressed (under 1.2 MB, and the same bytes)`);
  const data = built.files['tigerhunt.data'].size;
  check(data < 300 * 1024, `the content and the font: ${data} bytes (under 300 KB)`);
} finally {
  await browser.close();
}
// ---- the store's saving: a claim is durable at once, the player is told when the browser
// refuses to keep the progress, and a page that crashes says so and reports it ----

// A browser of its own, on its own profile.
function launch(profileDir, viewport = { width: 1280, height: 800 }) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profileDir,
    args: [...(asRoot ? ['--no-sandbox'] : []), '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    defaultViewport: viewport,
  });
}
async function freshProfile(name) {
  const dir = path.join(out, name);
  await fs.rm(dir, { recursive: true, force: true });
  return dir;
}

// From a start to the menu's daily reward, answering what the start asks on the way (the
// privacy question, a rating, the advertisements); the claim button, or null.
async function toClaim(page, seconds = 40) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    for (const prompt of ['Canvas/PrivacyCanvas/AdPanel/AcceptButton', 'Canvas/PrivacyCanvas/RateUsPrompt/CancelButton', '#ad-close']) {
      if (!(await rectOf(page, prompt))) continue;
      if (prompt !== '#ad-close') await sleep(500);  // its fade-in
      const r = await rectOf(page, prompt);
      if (r) await page.mouse.click(centre(r).x, centre(r).y);
      await sleep(200);
    }
    if (await rectOf(page, 'Canvas/RewardsCanvas/ClaimButton')) {
      await sleep(700);  // the calendar's fade-in
      return rectOf(page, 'Canvas/RewardsCanvas/ClaimButton');
    }
    await sleep(100);
  }
  return null;
}
const REWARD_KEYS = ['Coins', 'Diamonds', 'SpecialRewards'];
const valueOf = (page, key) => page.evaluate((k) => window.Module.UTF8ToString(window.Module.ccall('th_web_value', 'number', ['string'], [k])), key);

// Each start is a day later on the device's clock: a new daily reward.
const DAY_MS = 86400000;
const dayLater = (page, days) => page.evaluateOnNewDocument((ms) => {
  const now = Date.now;
  Date.now = () => now() + ms;
}, days * DAY_MS);

// Claims the daily reward; from the click to the moment the page says the claim is durable, and
// the reward's values then.
async function claimDurably(page) {
  // An advertisement or a prompt may come up over the calendar as the click lands: the claim is
  // tried again then.
  for (let attempt = 0; attempt < 3; ++attempt) {
    const claim = await toClaim(page);
    if (!claim) return null;
    await page.evaluate(() => {
      const probe = window.thProbe = { click: 0, commits: [], durable: [] };
      if (!window.thProbed) {
        window.thProbed = true;
        addEventListener('mousedown', () => { if (!window.thProbe.click) window.thProbe.click = performance.now(); }, true);
        addEventListener('tigerhunt-commit', (e) => window.thProbe.commits.push({ ...e.detail, at: performance.now() }));
        addEventListener('tigerhunt-durable', (e) => window.thProbe.durable.push({ ...e.detail, at: performance.now() }));
      }
      return probe.click;
    });
    await page.mouse.click(centre(claim).x, centre(claim).y);
    const claimed = await page.evaluate(async (rewards) => {
      const probe = window.thProbe;
      for (let i = 0; i < 300; ++i) {
        const paid = probe.commits.find((c) => c.keys.some((k) => rewards.includes(k)));
        const kept = paid && probe.durable.find((d) => d.seq >= paid.seq);
        if (kept) {
          const values = {};
          for (const k of paid.keys.filter((k) => rewards.includes(k)))
            values[k] = window.Module.UTF8ToString(window.Module.ccall('th_web_value', 'number', ['string'], [k]));
          return { ms: kept.at - probe.click, values };
        }
        await new Promise((r) => setTimeout(r, 5));
      }
      return null;
    }, REWARD_KEYS);
    if (claimed) return claimed;
  }
  return { ms: -1, values: {} };
}

{
  // ---- a claim survives a page killed right after the page says it is durable ----
  const profileDir = await freshProfile('profile-durable');
  let b = await launch(profileDir);
  await b.newPage();  // stays open: a browser left with no page ends
  const ways = ['the page is closed', 'the browser is killed', 'the page navigates away'];
  const times = [];
  let lost = [], previous = null, skipped = 0;
  const ROUNDS = 12;  // four of each way
  for (let round = 0; round <= ROUNDS; ++round) {
    const p = await b.newPage();
    await dayLater(p, round);
    await p.goto(url);
    if (previous) {
      // What the last round's claim paid is there after the kill.
      await until(p, 20, (s) => s.steps > 0);
      const now = {};
      for (const k of Object.keys(previous.values)) now[k] = await valueOf(p, k);
      if (JSON.stringify(now) !== JSON.stringify(previous.values)) lost.push(`round ${round - 1} (${previous.way}): ${JSON.stringify(previous.values)} -> ${JSON.stringify(now)}`);
    }
    if (round === ROUNDS) break;
    const claimed = await claimDurably(p);
    if (!claimed || claimed.ms < 0) {
      // The seventh day's special reward adds to no count, and the day after it the calendar may
      // not come up: such a day is left out (and said).
      console.log(`     day ${round + 1}: no claim that adds coins or diamonds (${JSON.stringify(claimed)})`);
      ++skipped;
      previous = null;
      await p.close();
      continue;
    }
    times.push(claimed.ms);
    const way = ways[round % ways.length];
    previous = { ...claimed, way };
    if (way === 'the page is closed') {
      await p.close();  // its target closed, without its beforeunload handlers
    } else if (way === 'the browser is killed') {
      b.process().kill('SIGKILL');
      await new Promise((r) => b.process().exitCode !== null ? r() : b.process().once('exit', r));
      // The killed browser's own processes may still hold the profile for a moment.
      for (let tries = 1; ; ++tries) {
        b = await launch(profileDir);
        // A blank page stays open: a browser left with no page ends.
        const ready = await b.newPage().then(() => true, () => false);
        if (ready || tries === 5) break;
        await b.close().catch(() => {});
        await sleep(1000);
      }
    } else {
      await p.goto('about:blank');
      await p.close();
    }
  }
  await b.close().catch(() => {});
  times.sort((x, y) => x - y);
  const median = times.length ? times[Math.floor(times.length / 2)] : -1, worst = times.length ? times[times.length - 1] : -1;
  console.log(`     claim to durable over ${times.length} claims: median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms (${times.map((t) => t.toFixed(0)).join(' ')})`);
  check(lost.length === 0, `every claim is there after its page is killed right after it is durable (${ways.join(', ')} in turn)${lost.length ? ': ' + lost.join('; ') : ''}`);
  check(skipped <= 2 && times.length >= ROUNDS - 2 && median < 50, `a claim is durable within 50 ms of its click (median ${median.toFixed(1)} ms)`);
}

{
  // ---- the browser refuses to keep the progress: the page says why, keeps trying, and keeps
  // the progress in memory until it can save it ----
  // A refusal is switched on and off through window.thRefuse, before the page's own scripts run.
  const refusals = [
    { name: 'full', says: /storage for this game is full/, install: () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.thRefuse) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return put.apply(this, args);
      };
    } },
    { name: 'private', says: /private window/, install: () => {
      // As a private window's IndexedDB that cannot be opened: the request fails.
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (...args) {
        if (!window.thRefuse) return open.apply(this, args);
        const request = new EventTarget();
        setTimeout(() => {
          Object.defineProperty(request, 'error', { value: new DOMException('A mutation operation was attempted on a database that did not allow mutations.', 'InvalidStateError') });
          const e = new Event('error', { cancelable: true });
          if (request.onerror) request.onerror(e);
        }, 5);
        return request;
      };
    } },
    { name: 'refused', says: /does not let the game keep any data/, install: () => {
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function (...args) {
        if (window.thRefuse) throw new DOMException('The operation is insecure.', 'SecurityError');
        return open.apply(this, args);
      };
    } },
  ];
  for (const refusal of refusals) {
    const b = await launch(await freshProfile('profile-' + refusal.name));
    const p = await b.newPage();
    const pageErrors = [];
    p.on('pageerror', (e) => pageErrors.push(e.message));
    await p.evaluateOnNewDocument(refusal.install);
    await p.evaluateOnNewDocument(() => { window.thRefuse = true; });
    await p.goto(url);
    const claim = await toClaim(p);
    const banner = () => p.evaluate(() => {
      const e = document.getElementById('saving');
      const r = e.getBoundingClientRect();
      return { shown: getComputedStyle(e).display !== 'none', text: e.textContent, problem: window.thStore.problem,
               retries: window.thStore.retries.length, waits: window.thStore.waits.slice(), box: { x: r.left, y: r.top, w: r.width, h: r.height },
               fits: e.scrollWidth <= e.clientWidth + 1 && r.left >= 0 && r.right <= innerWidth, persisted: window.thStore.persisted };
    });
    if (claim) await p.mouse.click(centre(claim).x, centre(claim).y);
    const paid = await until(p, 3, (s) => s.coins > 0);
    await sleep(4000);  // tries about 1 s and then 2 s later
    const said = await banner();
    check(said.shown && refusal.says.test(said.text) && said.problem === refusal.name,
      `${refusal.name}: the page says the progress cannot be saved, and why ("${said.text}")`);
    // Tried again after a wait of 1 s, then twice as long each time up to 30 s (and at once on a
    // commit meanwhile).
    const doubling = said.waits.every((w, i) => w === (i === 0 ? 1000 : Math.min(30000, 2 * said.waits[i - 1])));
    check(said.retries >= 1 && said.waits.length >= 2 && doubling,
      `${refusal.name}: it keeps trying, each time after a longer wait (${said.retries} tries after waits of ${said.waits.join(', ')} ms)`);
    check(said.persisted !== '', `${refusal.name}: the page asked for persistent storage (${said.persisted})`);
    if (refusal.name === 'full') {
      await shoot(p, 'storage-full.png');
      await p.setViewport({ width: 844, height: 390, deviceScaleFactor: 2 });  // (a mobile one would reload the page)
      await sleep(500);
      await shoot(p, 'storage-full-phone.png');
      const phone = await banner();
      check(phone.shown && phone.fits && phone.box.h < 390 * 0.3,
        `full: on a phone held sideways the banner fits its width and keeps to the top (${phone.box.w.toFixed(0)}x${phone.box.h.toFixed(0)})`);
      await p.setViewport({ width: 1280, height: 800 });
      check(said.fits && said.box.h < 800 * 0.15, `full: on a desktop window the banner fits at the top (${said.box.w.toFixed(0)}x${said.box.h.toFixed(0)})`);
    }
    // The browser takes writes again: the next attempt saves what the game held, and the banner goes.
    await p.evaluate(() => { window.thRefuse = false; });
    const cleared = await p.evaluate(async () => {
      for (let i = 0; i < 330; ++i) {  // the longest wait is 30 s
        if (!window.thStore.problem && getComputedStyle(document.getElementById('saving')).display === 'none') return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    });
    check(cleared, `${refusal.name}: once the browser takes writes again, a save succeeds and the banner goes`);
    const coins = paid ? paid.coins : -1;
    await p.evaluate(() => { window.thRefuse = false; });
    await p.evaluateOnNewDocument(() => { window.thRefuse = false; });
    await p.reload();
    const back = await until(p, 20, (s) => s.coins !== undefined && s.steps > 0);
    check(paid !== null && back !== null && back.coins === coins,
      `${refusal.name}: the claim made while nothing could be saved is there after a reload (${back && back.coins}, claimed ${coins})`);
    check(pageErrors.length === 0, `${refusal.name}: no errors on the page${pageErrors.length ? ': ' + pageErrors.join(' | ') : ''}`);
    await b.close();
  }
}

{
  // ---- an uncaught error and a rejected promise: the player is told, and the next problem
  // report carries both ----
  const b = await launch(await freshProfile('profile-crash'));
  const p = await b.newPage();
  await p.goto(url);
  await until(p, 20, (s) => s.steps > 0);
  const shown = () => p.evaluate(() => ({ shown: getComputedStyle(document.getElementById('crash')).display !== 'none',
    what: document.getElementById('crash-what').textContent, reload: !!document.getElementById('crash-reload').offsetParent }));
  // The page's own scripts (a script of another origin would be told only "Script error.").
  const inPage = (code) => p.evaluate((c) => {
    const s = document.createElement('script');
    s.textContent = c;
    document.body.appendChild(s);
  }, code);
  await inPage("setTimeout(function () { throw new Error('the tiger tripped over a root'); }, 0);");
  await sleep(300);
  const onError = await shown();
  check(onError.shown && onError.reload && /tripped over a root/.test(onError.what),
    `an uncaught error tells the player, with a Reload button ("${onError.what}")`);
  await shoot(p, 'crash.png');
  await p.evaluate(() => document.getElementById('crash-close').click());
  await inPage("Promise.reject(new Error('the deer would not wait'));");
  await sleep(300);
  const onRejection = await shown();
  check(onRejection.shown && /would not wait/.test(onRejection.what), `a rejected promise no one handles tells the player too ("${onRejection.what}")`);
  await p.evaluate(() => document.getElementById('crash-close').click());
  // A reload keeps them for the report.
  await p.reload();
  await until(p, 20, (s) => s.scene === 'MainMenu' || s.scene === 'Consent');
  const downloads = path.join(out, 'downloads-crash');
  await fs.rm(downloads, { recursive: true, force: true });
  await fs.mkdir(downloads, { recursive: true });
  const cdpSession = await b.target().createCDPSession();
  await cdpSession.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await p.focus('#canvas');
  await p.keyboard.press('F9');
  let report = null;
  for (let i = 0; i < 50 && !report; ++i) {
    await sleep(100);
    const file = (await fs.readdir(downloads)).find((f) => /^report-.*\.json$/.test(f));
    if (file) {
      await sleep(200);
      report = JSON.parse(await fs.readFile(path.join(downloads, file), 'utf8'));
    }
  }
  const crashes = report && report.page ? report.page.crashes : [];
  const error = crashes.find((c) => c.kind === 'error' && /tripped over a root/.test(c.message) && /Error/.test(c.stack));
  const rejection = crashes.find((c) => c.kind === 'rejection' && /would not wait/.test(c.message));
  check(report && error && rejection && error.build === (await p.evaluate(() => SITE.version)) && typeof error.gameTime === 'number',
    `the next problem report carries the error and the rejection, with their stacks, game time and build (${JSON.stringify(crashes.map((c) => c.kind))})`);
  check(report && report.page.storage && report.page.storage.persisted !== undefined,
    `and the store's saving (${JSON.stringify(report && report.page.storage)})`);
  const left = await p.evaluate(() => window.thCrashes.list.length);
  check(left === 0, `a report carries them once (${left} kept after it)`);
  await b.close();
}

server.close();
console.log(failures === 0 ? 'browser: all passed' : `browser: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
