// The page's server answers inside its folder only, on 127.0.0.1, with the headers the game's
// threads need.
//   node tests/web/serve_test.mjs
import { promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { serve } = await import(path.join(here, '..', '..', 'scripts', 'web_serve.mjs'));

const base = await fs.mkdtemp(path.join(os.tmpdir(), 'tigerhunt-serve-'));
const root = path.join(base, 'site');
await fs.mkdir(path.join(root, 'sub'), { recursive: true });
await fs.writeFile(path.join(root, 'index.html'), '<p>page</p>');
await fs.writeFile(path.join(root, 'sub', 'game.wasm'), 'wasm');
await fs.writeFile(path.join(base, 'secret.txt'), 'secret');

let failures = 0;
const { server, url } = await serve(root, 0);
try {
  if (!url.startsWith('http://127.0.0.1:')) {
    console.log(`FAIL the server listens on ${url}`);
    ++failures;
  }
  // [request path, status, body or null, content type or null]
  const cases = [
    ['/', 200, '<p>page</p>', 'text/html; charset=utf-8'],
    ['/sub/game.wasm', 200, 'wasm', 'application/wasm'],
    ['/sub/', 404, null, null],
    ['/missing.js', 404, null, null],
    ['/../secret.txt', 404, null, null],
    ['/%2e%2e/secret.txt', 404, null, null],
    ['/sub/%2E%2E/%2E%2E/secret.txt', 404, null, null],
    ['/..%2fsecret.txt', 404, null, null],
    ['/%E0%A4%A', 400, null, null],
    ['/index.html%00.png', 400, null, null],
  ];
  for (const [p, want, body, type] of cases) {
    const res = await fetch(url.replace(/\/$/, '') + p);
    const text = await res.text();
    const ok = res.status === want && (body === null || text === body) && (type === null || res.headers.get('content-type') === type) &&
      !text.includes('secret') && res.headers.get('cross-origin-opener-policy') === 'same-origin' &&
      res.headers.get('cross-origin-embedder-policy') === 'require-corp';
    console.log(`${ok ? 'ok  ' : 'FAIL'} GET ${p} -> ${res.status}`);
    if (!ok) ++failures;
  }
  const post = await fetch(url, { method: 'POST', body: 'x' });
  console.log(`${post.status === 405 ? 'ok  ' : 'FAIL'} POST / -> ${post.status}`);
  if (post.status !== 405) ++failures;
} finally {
  server.close();
  await fs.rm(base, { recursive: true, force: true });
}
console.log(failures === 0 ? 'serve: all passed' : `serve: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
