// Serves the browser build of the game (build/web/site) on 127.0.0.1 only.
//
//   node scripts/web_serve.mjs [--root DIR] [--port N]
//
// Prints "tigerhunt: http://127.0.0.1:PORT/" once it listens (port 0, the default, takes a free
// one). The page is sent cross-origin isolated (COOP/COEP), as the game's threads need shared
// memory. Only GET and HEAD are answered, and only regular files whose real path lies inside the
// root are sent (a link inside it that leads out is refused, and so is a FIFO, a device or a
// folder), checked on the file as it was opened: one swapped for a link meanwhile is refused too.
//
// The build writes a brotli (.br) and a gzip (.gz) copy beside each file that compresses: the
// server sends the copy the browser accepts. Every answer carries a strong ETag of the bytes it
// sends, and a request that names it (If-None-Match) gets a 304. Files whose names carry their
// content's hash (tigerhunt.0123456789ab.wasm) never change, and are cached for a year as
// immutable; the others (the page, the service worker, the manifest) are checked every time.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { constants, promises as fs } from 'node:fs';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.LICENSE': 'text/plain; charset=utf-8',
};

// The encodings the build writes beside a file, in the order they are preferred.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// A file name that carries its content's hash: name.<12 hex digits>.ext
export const HASHED = /\.[0-9a-f]{12}(\.[A-Za-z0-9]+)+$/;

// Where a request's path lies under `root`, or null when it would lie outside it.
export function resolveUnder(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  const rel = path.relative(root, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  return file;
}

// The encodings an Accept-Encoding header allows (those it names with a weight above 0, or all
// of them under "*").
export function acceptedEncodings(header) {
  const allowed = new Set();
  const refused = new Set();
  let any = false;
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const weight = q ? Number(q.slice(2)) : 1;
    const takes = Number.isFinite(weight) && weight > 0;
    if (name === '*') any = takes;
    else if (takes) allowed.add(name);
    else refused.add(name);
  }
  return (encoding) => allowed.has(encoding) || (any && !refused.has(encoding));
}

// Whether an If-None-Match header names `etag` (or is "*").
function matches(header, etag) {
  if (!header) return false;
  return header.split(',').some((t) => {
    const tag = t.trim();
    return tag === '*' || tag === etag || tag === 'W/' + etag;
  });
}

// Whether the absolute path `real` lies inside (or is) `realRoot`.
function inside(realRoot, real) {
  const rel = path.relative(realRoot, real);
  return !rel.startsWith('..') && !path.isAbsolute(rel);
}

// The path of what an open file handle reads, wherever a rename or a link has put it since; null
// where the system does not say (no /proc).
async function openedPath(handle) {
  try {
    return await fs.readlink(`/proc/self/fd/${handle.fd}`);
  } catch {
    return null;
  }
}

// The regular file at `file` whose real path lies inside `realRoot`, opened: { handle, stat } of
// what is read (the caller closes the handle), or null. The checks are made on the open file
// itself, so that a link or a FIFO put in its place after they are made is never read: it is
// opened without following a link (O_NOFOLLOW) nor waiting for a FIFO's writer (O_NONBLOCK), and
// what was opened must be a regular file whose path lies inside the root.
async function openInside(realRoot, file) {
  let real;
  try {
    real = await fs.realpath(file);
  } catch {
    return null;
  }
  if (!inside(realRoot, real)) return null;
  let handle;
  try {
    handle = await fs.open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  } catch {
    return null;
  }
  try {
    const stat = await handle.stat();
    let opened = await openedPath(handle);
    if (opened === null) {
      // Without /proc: the path must still be real and lead to the very file opened.
      const now = await fs.realpath(real).catch(() => null);
      const there = now === real ? await fs.stat(real).catch(() => null) : null;
      opened = there && there.dev === stat.dev && there.ino === stat.ino ? real : '';
    }
    if (stat.isFile() && path.isAbsolute(opened) && inside(realRoot, opened)) return { handle, stat };
  } catch {
    // refused below
  }
  await handle.close().catch(() => {});
  return null;
}

// Starts the server; resolves to { server, url }.
export async function serve(root, port = 0) {
  const realRoot = await fs.realpath(path.resolve(root));
  // The ETag of each file sent, by device, inode, size and time of change: hashed once, from the
  // handle that is sent.
  const tags = new Map();
  const etagOf = async (found) => {
    const { dev, ino, size, mtimeMs } = found.stat;
    const key = `${dev}\0${ino}\0${size}\0${mtimeMs}`;
    let tag = tags.get(key);
    if (!tag) {
      const hash = createHash('sha256');
      const chunk = Buffer.alloc(1 << 16);
      for (let at = 0; ;) {
        const { bytesRead } = await found.handle.read(chunk, 0, chunk.length, at);
        if (bytesRead === 0) break;
        hash.update(chunk.subarray(0, bytesRead));
        at += bytesRead;
      }
      tag = `"${hash.digest('base64url').slice(0, 27)}"`;
      tags.set(key, tag);
    }
    return tag;
  };
  const server = createServer(async (req, res) => {
    res.setHeader('Cross-Origin-Opener-Policy', 'same-origin');
    res.setHeader('Cross-Origin-Embedder-Policy', 'require-corp');
    res.setHeader('Cross-Origin-Resource-Policy', 'same-origin');
    res.setHeader('X-Content-Type-Options', 'nosniff');
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let file = resolveUnder(realRoot, req.url || '/');
    if (!file) {
      res.writeHead(400).end('bad path');
      return;
    }
    // The files opened for this answer: closed when it is made, but for the one streamed (its
    // stream closes it).
    const opened = [];
    let streamed = null;
    try {
      if ((await fs.stat(file).catch(() => null))?.isDirectory()) file = path.join(file, 'index.html');
      const found = await openInside(realRoot, file);
      if (!found) {
        res.writeHead(404).end('not found');
        return;
      }
      opened.push(found);
      const name = path.basename(file);
      const headers = {
        'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': HASHED.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
      };
      // The compressed copy the browser takes, when the build wrote one (inside the root too).
      let sent = found;
      const accepts = acceptedEncodings(req.headers['accept-encoding']);
      let compressible = false;
      for (const [encoding, suffix] of ENCODINGS) {
        const copy = await openInside(realRoot, file + suffix);
        if (!copy) continue;
        opened.push(copy);
        compressible = true;
        if (sent === found && accepts(encoding)) {
          sent = copy;
          headers['Content-Encoding'] = encoding;
        }
      }
      if (compressible) headers['Vary'] = 'Accept-Encoding';
      headers['ETag'] = await etagOf(sent);
      if (matches(req.headers['if-none-match'], headers['ETag'])) {
        delete headers['Content-Type'];
        delete headers['Content-Encoding'];
        res.writeHead(304, headers).end();
        return;
      }
      headers['Content-Length'] = sent.stat.size;
      res.writeHead(200, headers);
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      if (sent.stat.size === 0) {
        res.end();
        return;
      }
      // No more than the length said, should the file grow meanwhile.
      streamed = sent;
      pipeline(sent.handle.createReadStream({ start: 0, end: sent.stat.size - 1 }), res, () => {});
    } catch {
      if (!res.headersSent) res.writeHead(500).end('cannot read');
      else res.destroy();
    } finally {
      for (const f of opened) if (f !== streamed) await f.handle.close().catch(() => {});
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'web', 'site');
  let port = 0;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--root' && i + 1 < args.length) root = args[++i];
    else if (args[i] === '--port' && i + 1 < args.length) port = Number(args[++i]);
    else {
      console.error(`usage: node scripts/web_serve.mjs [--root DIR] [--port N]`);
      process.exit(2);
    }
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`web_serve: not a port: ${port}`);
    process.exit(2);
  }
  const { url } = await serve(root, port);
  console.log(`tigerhunt: ${url}`);
}
