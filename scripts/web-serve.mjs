#!/usr/bin/env node
// Serves the web build (build/web) over HTTP and prints its address, as the relay's --web does: only the
// kinds of file a page loads, from the build's folder and no other, no hidden ones; the .br or .gz copy
// the build wrote beside a file when the browser takes that encoding; a strong ETag and a 304 for what
// the browser holds, so a repeat visit transfers almost nothing; always revalidated ("no-cache"), so a
// rebuild is seen at once; content-hashed names cached for a year.
//   BIND   the address to listen on (default 127.0.0.1; 0.0.0.0 for phones on the same network)
//   PORT   the port (default 8080; 0 picks a free one)
//   WEB_DIR the build's folder (default build/web beside this script's folder)
//   TLS_CERT, TLS_KEY  PEM files: serve HTTPS instead (browsers take brotli, and a phone on the network
//                      its service worker, only over HTTPS)
import http from 'node:http';
import https from 'node:https';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dir = fs.realpathSync(path.resolve(process.env.WEB_DIR || path.join(root, 'build', 'web')));
const bind = process.env.BIND || '127.0.0.1';
const port = Number(process.env.PORT ?? 8080);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.otf': 'font/otf',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
};
const CODINGS = [['br', '.br'], ['gzip', '.gz']];

if (!fs.existsSync(path.join(dir, 'tictactics.html'))) {
  console.error(`web-serve: ${dir}/tictactics.html is missing: run make web first`);
  process.exit(1);
}

// Whether Accept-Encoding takes `coding`: named, or "*", without q=0.
function accepts(header, coding) {
  let named = null;
  let any = false;
  for (const element of (header || '').split(',')) {
    const [name, ...parameters] = element.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const refused = q !== undefined && Number(q.slice(2)) === 0;
    if (name.trim() === coding) named = !refused;
    else if (name.trim() === '*') any = !refused;
  }
  return named ?? any;
}

// The file a path names inside the folder, or null (outside it, hidden, not a page's kind).
function resolve(pathname) {
  let decoded;
  try {
    decoded = decodeURIComponent(pathname);
  } catch {
    return null;
  }
  const segments = decoded.split('/').filter((s) => s !== '' && s !== '.');
  if (decoded.includes('\0') || segments.some((s) => s === '..' || s.startsWith('.'))) return null;
  if (segments.length === 0) segments.push('tictactics.html');
  try {
    const file = fs.realpathSync(path.join(dir, ...segments));
    if (!file.startsWith(dir + path.sep) || !TYPES[path.extname(file)] || !fs.statSync(file).isFile()) return null;
    return file;
  } catch {
    return null;
  }
}

// The copy to send for `file`: its fresh .br or .gz when the browser takes it.
function chooseCopy(file, acceptEncoding) {
  const stat = fs.statSync(file);
  for (const [coding, suffix] of CODINGS) {
    if (!accepts(acceptEncoding, coding)) continue;
    try {
      const copy = fs.realpathSync(file + suffix);
      const copyStat = fs.statSync(copy);
      if (copy.startsWith(dir + path.sep) && copyStat.isFile() && copyStat.mtimeMs >= stat.mtimeMs) {
        return { path: copy, stat: copyStat, coding };
      }
    } catch { /* none */ }
  }
  return { path: file, stat, coding: null };
}

const tls = process.env.TLS_CERT && process.env.TLS_KEY
  ? { cert: fs.readFileSync(process.env.TLS_CERT), key: fs.readFileSync(process.env.TLS_KEY) } : null;
const handle = (request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const file = request.method === 'GET' || request.method === 'HEAD' ? resolve(url.pathname) : null;
  if (!file) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
    return;
  }
  const copy = chooseCopy(file, request.headers['accept-encoding']);
  const tag = `"${copy.stat.size.toString(16)}-${Math.floor(copy.stat.mtimeMs * 1000).toString(16)}"`;
  const hashed = /\.[0-9a-f]{8,}$/.test(path.basename(file, path.extname(file)));
  const headers = {
    'Content-Type': TYPES[path.extname(file)],
    'Cache-Control': hashed ? 'public, max-age=31536000, immutable' : 'no-cache',
    Vary: 'Accept-Encoding',
    ETag: tag,
  };
  if (copy.coding) headers['Content-Encoding'] = copy.coding;
  const held = (request.headers['if-none-match'] || '').split(',').map((t) => t.trim().replace(/^W\//, ''));
  if (held.includes(tag) || held.includes('*')) {
    response.writeHead(304, headers);
    response.end();
    return;
  }
  headers['Content-Length'] = copy.stat.size;
  response.writeHead(200, headers);
  if (request.method === 'HEAD') response.end();
  else fs.createReadStream(copy.path).pipe(response);
};
const server = tls ? https.createServer(tls, handle) : http.createServer(handle);

server.listen(port, bind, () => {
  const actual = server.address().port;
  const hosts = bind === '0.0.0.0'
    ? Object.values(os.networkInterfaces()).flat().filter((a) => a && a.family === 'IPv4').map((a) => a.address)
    : [bind];
  for (const host of hosts) {
    console.log(`tictactics: ${tls ? 'https' : 'http'}://${host}:${actual}/`);
  }
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => server.close(() => process.exit(0)));
}
