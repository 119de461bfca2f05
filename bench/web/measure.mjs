// How the web app loads on a phone's slow link, measured (not a test: it prints figures).
//
//   node bench/web/measure.mjs SITE OUT [ROUNDS]
//
// 1. The first visit and a reload, each to the game's first frame, on a throttled link: every
//    byte from the server passes a proxy that lets 1.6 Mbit/s through (shared by all connections)
//    and delays each way by 75 ms (150 ms round trips). Each round starts from a fresh profile.
// 2. Lighthouse (the version bench/web/package-lock.json pins), mobile, with its own simulated
//    throttling: the scores of performance, accessibility, best practices and SEO, the total
//    blocking time, and the audits that failed. The reports are written to OUT.
// ROUNDS (3 by default) of each; the medians are printed last.
import { createRequire } from 'node:module';
import { promises as fs } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = process.env.TH_BENCH_NODE_MODULES || path.join(os.homedir(), '.cache/tigerhunt-web/bench-npm/node_modules');
const require = createRequire(path.join(modules, 'x.js'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(here, '..', '..', 'scripts', 'web_serve.mjs'));
const { default: lighthouse } = await import(path.join(modules, 'lighthouse', 'core', 'index.js'));

const [site, out, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 3);
if (!site || !out || !Number.isInteger(rounds) || rounds < 1) {
  console.error('usage: node bench/web/measure.mjs SITE OUT [ROUNDS]');
  process.exit(2);
}
await fs.mkdir(out, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const asRoot = process.getuid?.() === 0;
const flags = [...(asRoot ? ['--no-sandbox'] : []), '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--no-first-run'];

// A TCP proxy to 127.0.0.1:`port` that lets `bytesPerSecond` through towards the browser (all
// connections together) and delays each direction by `oneWayMs`.
function throttled(port, bytesPerSecond, oneWayMs) {
  let linkFree = 0;  // when the link has sent what it was given
  const slice = 4096;
  return net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    let lastDue = 0;
    const later = (due, f) => setTimeout(f, Math.max(0, due - Date.now()));
    client.on('data', (d) => later(Date.now() + oneWayMs, () => upstream.write(d)));
    upstream.on('data', (d) => {
      for (let at = 0; at < d.length; at += slice) {
        const part = d.subarray(at, Math.min(d.length, at + slice));
        linkFree = Math.max(Date.now(), linkFree) + (part.length / bytesPerSecond) * 1000;
        lastDue = linkFree + oneWayMs;
        later(lastDue, () => client.write(part));
      }
    });
    client.on('end', () => later(Date.now() + oneWayMs, () => upstream.end()));
    upstream.on('end', () => later(Math.max(lastDue, Date.now() + oneWayMs), () => client.end()));
    const drop = () => {
      client.destroy();
      upstream.destroy();
    };
    client.on('error', drop);
    upstream.on('error', drop);
  });
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const { server, url: direct } = await serve(site, 0);
const proxy = throttled(new URL(direct).port, 1.6e6 / 8, 75);
await new Promise((r) => proxy.listen(0, '127.0.0.1', r));
const slow = `http://127.0.0.1:${proxy.address().port}/`;

// ---- 1. the first visit and a reload on the throttled link ----
const firstFrame = async (page) => {
  for (let i = 0; i < 1200; ++i) {
    const ms = await page.evaluate(() => (window.Module && window.Module.thFirstFrameMs) || 0).catch(() => 0);
    if (ms > 0) return ms;
    await new Promise((r) => setTimeout(r, 50));
  }
  return NaN;
};
const visits = { first: [], reload: [] };
for (let round = 1; round <= rounds; ++round) {
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'tigerhunt-measure-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: flags,
    defaultViewport: { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 } });
  try {
    const page = await browser.newPage();
    await page.goto(slow, { timeout: 120000 });
    const first = await firstFrame(page);
    // The service worker keeps the files once it has installed (it fetches what the HTTP cache
    // lacks after the first frame): the reload comes after it.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload({ timeout: 120000 });
    const reload = await firstFrame(page);
    visits.first.push(first);
    visits.reload.push(reload);
    console.log(`round ${round}: first visit ${(first / 1000).toFixed(2)} s, reload ${(reload / 1000).toFixed(2)} s to the first frame`);
  } finally {
    await browser.close();
    await fs.rm(profile, { recursive: true, force: true });
  }
}

// ---- 2. Lighthouse ----
const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const scores = Object.fromEntries(categories.map((c) => [c, []]));
const blocking = [];
for (let round = 1; round <= rounds; ++round) {
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'tigerhunt-lighthouse-'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: flags,
    defaultViewport: null });
  try {
    const page = await browser.newPage();
    const result = await lighthouse(direct, { output: 'json', onlyCategories: categories, logLevel: 'error' }, undefined, page);
    const lhr = result.lhr;
    await fs.writeFile(path.join(out, `lighthouse-${round}.json`), result.report);
    const line = categories.map((c) => {
      const score = Math.round((lhr.categories[c].score || 0) * 100);
      scores[c].push(score);
      return `${c} ${score}`;
    });
    const tbt = lhr.audits['total-blocking-time'].numericValue;
    blocking.push(tbt);
    console.log(`lighthouse ${round}: ${line.join(', ')}; total blocking time ${Math.round(tbt)} ms`);
    if (round === 1) {
      for (const c of categories)
        for (const ref of lhr.categories[c].auditRefs) {
          const audit = lhr.audits[ref.id];
          if (ref.weight > 0 && audit.score !== null && audit.score < 0.9)
            console.log(`  ${c}: ${audit.id} ${Math.round(audit.score * 100)}${audit.displayValue ? ' (' + audit.displayValue + ')' : ''}: ${audit.title}`);
        }
    }
  } finally {
    await browser.close();
    await fs.rm(profile, { recursive: true, force: true });
  }
}

console.log(`medians of ${rounds}: first visit ${(median(visits.first) / 1000).toFixed(2)} s, reload ${(median(visits.reload) / 1000).toFixed(2)} s; ` +
  categories.map((c) => `${c} ${median(scores[c])}`).join(', ') + `; total blocking time ${Math.round(median(blocking))} ms`);
proxy.close();
server.close();
