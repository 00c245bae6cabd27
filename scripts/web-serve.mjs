#!/usr/bin/env node
// Serves the web build (build/web/tictactics.*) over HTTP, gzipped, and prints its address. Only the game's
// own files are served; any other path is 404.
//   BIND   the address to listen on (default 127.0.0.1; 0.0.0.0 for phones on the same network)
//   PORT   the port (default 8080; 0 picks a free one)
//   WEB_DIR the build's folder (default build/web beside this script's folder)
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dir = path.resolve(process.env.WEB_DIR || path.join(root, 'build', 'web'));
const bind = process.env.BIND || '127.0.0.1';
const port = Number(process.env.PORT ?? 8080);

const files = {
  '/tictactics.html': 'text/html; charset=utf-8',
  '/tictactics.js': 'text/javascript; charset=utf-8',
  '/tictactics.wasm': 'application/wasm',
  '/tictactics.data': 'application/octet-stream',
  // The computer opponents' Web Worker.
  '/tictactics-search.js': 'text/javascript; charset=utf-8',
  '/tictactics-search.wasm': 'application/wasm',
};

if (!fs.existsSync(path.join(dir, 'tictactics.html'))) {
  console.error(`web-serve: ${dir}/tictactics.html is missing: run make web first`);
  process.exit(1);
}

// Compressed once per build of a file, for browsers that take gzip (they all do).
const gzipped = new Map();
function gzipOf(file, stat) {
  const known = gzipped.get(file);
  if (known && known.mtimeMs === stat.mtimeMs) return known.body;
  const body = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
  gzipped.set(file, { mtimeMs: stat.mtimeMs, body });
  return body;
}

const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  if (url.pathname === '/') {
    response.writeHead(302, { Location: '/tictactics.html' + url.search });
    response.end();
    return;
  }
  const type = files[url.pathname];
  if (!type || (request.method !== 'GET' && request.method !== 'HEAD')) {
    response.writeHead(404, { 'Content-Type': 'text/plain' });
    response.end('not found\n');
    return;
  }
  const file = path.join(dir, url.pathname.slice(1));
  fs.stat(file, (error, stat) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
      return;
    }
    // Always the build just made: no stale game after a rebuild.
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    const body = /\bgzip\b/.test(request.headers['accept-encoding'] || '') ? gzipOf(file, stat) : null;
    if (body) headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = body ? body.length : stat.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    if (body) response.end(body);
    else fs.createReadStream(file).pipe(response);
  });
});

server.listen(port, bind, () => {
  const actual = server.address().port;
  const hosts = bind === '0.0.0.0'
    ? Object.values(os.networkInterfaces()).flat().filter((a) => a && a.family === 'IPv4').map((a) => a.address)
    : [bind];
  for (const host of hosts) {
    console.log(`tictactics: http://${host}:${actual}/`);
  }
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => server.close(() => process.exit(0)));
}
