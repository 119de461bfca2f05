// The page's server answers inside its folder only, on 127.0.0.1, with the headers the game's
// threads need; it sends the compressed copy a browser accepts, strong validators and a 304 on a
// match, and caches the hashed files for good.
//   node tests/web/serve_test.mjs
import { execFileSync } from 'node:child_process';
import { promises as fs } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { Worker } from 'node:worker_threads';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const { serve, acceptedEncodings } = await import(path.join(here, '..', '..', 'scripts', 'web_serve.mjs'));

const base = await fs.mkdtemp(path.join(os.tmpdir(), 'tigerhunt-serve-'));
const root = path.join(base, 'site');
const game = 'x'.repeat(4000);
await fs.mkdir(path.join(root, 'sub'), { recursive: true });
await fs.mkdir(path.join(root, 'dir.wasm'));
await fs.writeFile(path.join(root, 'index.html'), '<p>page</p>');
await fs.writeFile(path.join(root, 'sub', 'game.wasm'), 'wasm');
await fs.writeFile(path.join(root, 'tigerhunt.0123456789ab.js'), game);
await fs.writeFile(path.join(root, 'tigerhunt.0123456789ab.js.br'), zlib.brotliCompressSync(game));
await fs.writeFile(path.join(root, 'tigerhunt.0123456789ab.js.gz'), zlib.gzipSync(game));
await fs.writeFile(path.join(root, 'tigerhunt.0123456789ab.worker.js'), 'worker');
await fs.writeFile(path.join(base, 'secret.txt'), 'secret');
// Links planted inside the folder: one to a file outside it, one to a file inside, and a
// compressed "copy" that leads outside.
await fs.symlink(path.join(base, 'secret.txt'), path.join(root, 'out.txt'));
await fs.symlink(path.join(root, 'index.html'), path.join(root, 'in.html'));
await fs.writeFile(path.join(root, 'plain.js'), 'plain');
await fs.symlink(path.join(base, 'secret.txt'), path.join(root, 'plain.js.gz'));
execFileSync('mkfifo', [path.join(root, 'pipe.js')]);
// A folder outside, and links to it, to a device and to a folder inside.
await fs.mkdir(path.join(base, 'outside'));
await fs.writeFile(path.join(base, 'outside', 'index.html'), 'secret page');
await fs.writeFile(path.join(base, 'outside', 'game.wasm'), 'secret wasm');
await fs.symlink(path.join(base, 'outside'), path.join(root, 'outdir'));
await fs.symlink('/dev/zero', path.join(root, 'zero.wasm'));
await fs.symlink(path.join(root, 'sub'), path.join(root, 'linked'));

let failures = 0;
// A server stuck on a file (a FIFO with no writer takes a thread of node's pool for good) fails the
// test rather than hanging it.
setTimeout(() => {
  console.log('FAIL the test did not end within a minute');
  process.exit(1);
}, 60000).unref();
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) ++failures;
}

// A raw request (no decoding): status, headers and the body's bytes.
function request(url, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

const { server, url } = await serve(root, 0);
const at = (p) => url.replace(/\/$/, '') + p;
try {
  check(url.startsWith('http://127.0.0.1:'), `the server listens on ${url}`);

  // ---- paths: inside the folder, regular files only ----
  // [request path, status, body or null, content type or null]
  const cases = [
    ['/', 200, '<p>page</p>', 'text/html; charset=utf-8'],
    ['/sub/game.wasm', 200, 'wasm', 'application/wasm'],
    ['/in.html', 200, '<p>page</p>', 'text/html; charset=utf-8'],
    ['/sub/', 404, null, null],
    ['/dir.wasm', 404, null, null],
    ['/pipe.js', 404, null, null],
    ['/out.txt', 404, null, null],
    ['/outdir', 404, null, null],
    ['/outdir/', 404, null, null],
    ['/outdir/game.wasm', 404, null, null],
    ['/zero.wasm', 404, null, null],
    ['/linked/game.wasm', 200, 'wasm', 'application/wasm'],
    ['/missing.js', 404, null, null],
    ['/../secret.txt', 404, null, null],
    ['/%2e%2e/secret.txt', 404, null, null],
    ['/sub/%2E%2E/%2E%2E/secret.txt', 404, null, null],
    ['/..%2fsecret.txt', 404, null, null],
    ['/%E0%A4%A', 400, null, null],
    ['/index.html%00.png', 400, null, null],
  ];
  for (const [p, want, body, type] of cases) {
    const res = await request(at(p));
    const text = res.body.toString();
    check(res.status === want && (body === null || text === body) && (type === null || res.headers['content-type'] === type) &&
      !text.includes('secret') && res.headers['cross-origin-opener-policy'] === 'same-origin' &&
      res.headers['cross-origin-embedder-policy'] === 'require-corp', `GET ${p} -> ${res.status}`);
  }
  const post = await request(url, { method: 'POST' });
  check(post.status === 405 && post.headers.allow === 'GET, HEAD', `POST / -> ${post.status}`);

  // ---- the compressed copy the browser accepts ----
  // [Accept-Encoding, the encoding sent ('' for none)]
  const encodings = [
    [undefined, ''],
    ['identity', ''],
    ['gzip', 'gzip'],
    ['gzip, deflate, br', 'br'],
    ['br;q=0, gzip', 'gzip'],
    ['br;q=0, gzip;q=0', ''],
    ['*', 'br'],
    ['*, br;q=0', 'gzip'],
    ['BR', 'br'],
  ];
  for (const [accept, want] of encodings) {
    const res = await request(at('/tigerhunt.0123456789ab.js'), { headers: accept === undefined ? {} : { 'Accept-Encoding': accept } });
    const sent = res.headers['content-encoding'] || '';
    const body = sent === 'br' ? zlib.brotliDecompressSync(res.body) : sent === 'gzip' ? zlib.gunzipSync(res.body) : res.body;
    check(res.status === 200 && sent === want && body.toString() === game && res.headers.vary === 'Accept-Encoding' &&
      Number(res.headers['content-length']) === res.body.length,
      `Accept-Encoding ${accept === undefined ? '(none)' : JSON.stringify(accept)} -> ${sent || 'identity'}, ${res.body.length} bytes`);
  }
  const plain = await request(at('/plain.js'), { headers: { 'Accept-Encoding': 'gzip' } });
  check(plain.status === 200 && !plain.headers['content-encoding'] && plain.body.toString() === 'plain',
    'a compressed copy that leads out of the folder is not sent');
  const page = await request(url, { headers: { 'Accept-Encoding': 'br' } });
  check(!page.headers['content-encoding'] && !page.headers.vary, 'a file without copies is sent as it is, without Vary');
  const accepts = acceptedEncodings('gzip;q=0.5, br;q=bad');
  check(accepts('gzip') && !accepts('br') && !accepts('deflate'), 'a weight that is not a number refuses its encoding');

  // ---- caching: strong validators, 304 on a match, immutable hashed files ----
  const hashed = await request(at('/tigerhunt.0123456789ab.js'), { headers: { 'Accept-Encoding': 'br' } });
  const gz = await request(at('/tigerhunt.0123456789ab.js'), { headers: { 'Accept-Encoding': 'gzip' } });
  const tag = hashed.headers.etag;
  check(/^"[^"]+"$/.test(tag || '') && gz.headers.etag !== tag, `each copy has a strong ETag of its own (${tag}, ${gz.headers.etag})`);
  check(hashed.headers['cache-control'] === 'public, max-age=31536000, immutable', `a hashed file is immutable (${hashed.headers['cache-control']})`);
  const worker = await request(at('/tigerhunt.0123456789ab.worker.js'));
  check(worker.headers['cache-control'] === hashed.headers['cache-control'], `a hashed name with two extensions is immutable too (${worker.headers['cache-control']})`);
  check(page.headers['cache-control'] === 'no-cache' && /^"/.test(page.headers.etag || ''), `the page is checked every time (${page.headers['cache-control']})`);
  const again = await request(at('/tigerhunt.0123456789ab.js'), { headers: { 'Accept-Encoding': 'br', 'If-None-Match': tag } });
  check(again.status === 304 && again.body.length === 0 && again.headers.etag === tag &&
    again.headers['cache-control'] === hashed.headers['cache-control'], `If-None-Match with its tag -> ${again.status}, no body`);
  const listed = await request(url, { headers: { 'If-None-Match': `"other", ${page.headers.etag}` } });
  check(listed.status === 304, `a tag among others in If-None-Match -> ${listed.status}`);
  const other = await request(at('/tigerhunt.0123456789ab.js'), { headers: { 'Accept-Encoding': 'gzip', 'If-None-Match': tag } });
  check(other.status === 200 && other.headers['content-encoding'] === 'gzip', `another copy's tag -> ${other.status} with the gzip copy`);
  await fs.writeFile(path.join(root, 'index.html'), '<p>page two</p>');
  const changed = await request(url, { headers: { 'If-None-Match': page.headers.etag } });
  check(changed.status === 200 && changed.body.toString() === '<p>page two</p>' && changed.headers.etag !== page.headers.etag,
    `a changed file -> ${changed.status} with a new tag`);
  const head = await request(at('/tigerhunt.0123456789ab.js'), { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
  check(head.status === 200 && head.body.length === 0 && head.headers.etag === gz.headers.etag &&
    Number(head.headers['content-length']) === gz.body.length, 'HEAD gives the headers of GET and no body');

  // ---- a file swapped for a link that leads out, or for a FIFO, while it is being served ----
  // A worker puts a regular file, a link to the secret and now and then a FIFO in turn at
  // race.txt (each by a rename, as someone racing the server would) while requests ask for it: an
  // answer is the file inside or a refusal, never the secret, and it comes (a FIFO opened for
  // reading would wait for a writer).
  const stop = new Int32Array(new SharedArrayBuffer(4));
  const swapper = new Worker(`
    const { workerData } = require('node:worker_threads');
    const fs = require('node:fs');
    const { execFileSync } = require('node:child_process');
    const { root, secret, stop } = workerData;
    for (let i = 0; Atomics.load(stop, 0) === 0; ++i) {
      fs.writeFileSync(root + '/.file', 'inside');
      fs.renameSync(root + '/.file', root + '/race.txt');
      Atomics.wait(stop, 0, 0, 0.5);  // the file stays a moment, so that some requests find it
      fs.symlinkSync(secret, root + '/.link');
      fs.renameSync(root + '/.link', root + '/race.txt');
      if (i % 16 === 0) {
        execFileSync('mkfifo', [root + '/.fifo']);
        fs.renameSync(root + '/.fifo', root + '/race.txt');
      }
    }
  `, { eval: true, workerData: { root, secret: path.join(base, 'secret.txt'), stop } });
  const answers = new Map();
  let leaked = 0;
  const racing = Date.now();
  try {
    while (Date.now() - racing < 3000) {
      const res = await Promise.race([
        request(at('/race.txt'), { headers: { 'Accept-Encoding': 'identity' } }),
        new Promise((resolve) => setTimeout(() => resolve({ status: 'no answer', body: Buffer.alloc(0) }), 2000)),
      ]);
      const text = res.body.toString();
      if (text.includes('secret')) ++leaked;
      const key = `${res.status} ${text}`;
      answers.set(key, (answers.get(key) || 0) + 1);
    }
  } finally {
    Atomics.store(stop, 0, 1);
    await new Promise((resolve) => swapper.once('exit', resolve));
  }
  const seen = [...answers].map(([k, n]) => `${n}x ${JSON.stringify(k)}`).join(', ');
  check(leaked === 0 && !answers.has('no answer ') && answers.has('200 inside') && [...answers.keys()].every(
    (k) => k === '200 inside' || k.startsWith('404 ')), `a file swapped while served: ${seen}`);
} finally {
  server.close();
  await fs.rm(base, { recursive: true, force: true });
}
console.log(failures === 0 ? 'serve: all passed' : `serve: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
