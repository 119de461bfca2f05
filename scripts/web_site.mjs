// Puts the browser build's site together (build/web/site), as the page's server sends it:
//
//   node scripts/web_site.mjs --from RAW --web WEB --icons ICONS --license FILE --to SITE
//
// RAW holds what the compiler wrote (tigerhunt.js, .wasm, .data, .worker.js); WEB the page
// (index.html) and the service worker (sw.js); ICONS the painted icons (icon-48.png,
// icon-192.png, icon-512.png, icon-maskable-512.png).
//
// - Every file but the page, the service worker and the manifest is named by its content's hash
//   (tigerhunt.0123456789ab.wasm): a browser may keep it for good, and a new build never meets an
//   old copy.
// - The page and the service worker are given the site: each file's name and size, and the
//   version (a hash of all the names). "@@SITE@@" in them is replaced by it, and "@@NAME@@" by
//   the hashed name of NAME.
// - manifest.webmanifest makes the game installable, full screen and sideways.
// - Each file that compresses gets a brotli (.br) and a gzip (.gz) copy beside it.
// - Whatever an earlier build left in SITE that this one did not write is removed.
import { createHash } from 'node:crypto';
import { promises as fs } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const args = {};
const argv = process.argv.slice(2);
for (let i = 0; i + 1 < argv.length; i += 2) args[argv[i].replace(/^--/, '')] = argv[i + 1];
for (const need of ['from', 'web', 'icons', 'license', 'to'])
  if (!args[need]) {
    console.error('usage: node scripts/web_site.mjs --from RAW --web WEB --icons ICONS --license FILE --to SITE');
    process.exit(2);
  }

const GAME_FILES = ['tigerhunt.js', 'tigerhunt.wasm', 'tigerhunt.data', 'tigerhunt.worker.js'];
const ICONS = ['icon-48.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];
const COMPRESSED = /\.(html|js|wasm|data|webmanifest|json|LICENSE)$/;
const BG = '#10140f';

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);
const hashed = (name, bytes) => {
  const ext = path.extname(name);
  const stem = name.endsWith('.worker.js') ? name.slice(0, -'.worker.js'.length) : name.slice(0, -ext.length);
  const tail = name.endsWith('.worker.js') ? '.worker.js' : ext;
  return `${stem}.${hashOf(bytes)}${tail}`;
};

const out = new Map();  // name in the site -> bytes
const site = { version: '', files: {} };
for (const [dir, names] of [[args.from, GAME_FILES], [args.icons, ICONS]])
  for (const name of names) {
    const bytes = await fs.readFile(path.join(dir, name));
    const url = hashed(name, bytes);
    site.files[name] = { url, size: bytes.length };
    out.set(url, bytes);
  }
site.version = hashOf(Object.values(site.files).map((f) => f.url).join('\n'));

// The "@@...@@" of a page: the site, and the hashed names.
function fill(text, what) {
  return text.replace(/@@([A-Za-z0-9._-]+)@@/g, (all, key) => {
    if (key === 'SITE') return JSON.stringify(site);
    if (site.files[key]) return site.files[key].url;
    throw new Error(`${what}: nothing is called ${key}`);
  });
}

const manifest = {
  name: 'Tiger Hunt',
  short_name: 'Tiger Hunt',
  description: 'Hunt the forest as a tiger: prey, rival tigers, missions and daily rewards.',
  id: './',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  orientation: 'landscape',
  background_color: BG,
  theme_color: BG,
  icons: [
    { src: site.files['icon-192.png'].url, sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: site.files['icon-512.png'].url, sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: site.files['icon-maskable-512.png'].url, sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};
out.set('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 2) + '\n'));
out.set('index.html', Buffer.from(fill(await fs.readFile(path.join(args.web, 'index.html'), 'utf8'), 'index.html')));
out.set('sw.js', Buffer.from(fill(await fs.readFile(path.join(args.web, 'sw.js'), 'utf8'), 'sw.js')));
out.set(path.basename(args.license), await fs.readFile(args.license));

await fs.mkdir(args.to, { recursive: true });
const written = new Set();
for (const [name, bytes] of out) {
  // A hashed file already there holds these bytes: it is kept as it is (and its copies too).
  const at = path.join(args.to, name);
  const same = await fs.readFile(at).then((old) => old.equals(bytes)).catch(() => false);
  if (!same) await fs.writeFile(at, bytes);
  written.add(name);
  if (!COMPRESSED.test(name)) continue;
  for (const [suffix, make] of [
    ['.br', () => zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })],
    ['.gz', () => zlib.gzipSync(bytes, { level: 9 })],
  ]) {
    const copy = at + suffix;
    if (same && (await fs.stat(copy).catch(() => null))) {
      written.add(name + suffix);
      continue;
    }
    const packed = make();
    if (packed.length >= bytes.length) {
      await fs.rm(copy, { force: true });
      continue;
    }
    await fs.writeFile(copy, packed);
    written.add(name + suffix);
  }
}
for (const name of await fs.readdir(args.to))
  if (!written.has(name)) await fs.rm(path.join(args.to, name), { recursive: true, force: true });

const sizes = Object.entries(site.files).map(([n, f]) => `${n} ${f.size}`).join(', ');
console.log(`web_site: version ${site.version}: ${sizes}`);
