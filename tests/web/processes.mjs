// The native programs the online browser tests play through and against, from the ci build (make test
// builds it before the browser tests; scripts/web-test builds what is missing): the relay, serving the web
// build and speaking WebSocket beside ENet, and the desktop game playing by itself online.
import { execFileSync, spawn } from 'node:child_process';
import https from 'node:https';
import dgram from 'node:dgram';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { root } from './harness.mjs';

const ciBuild = path.join(root, 'build', 'ci');
export const relayExecutable = process.env.TICTACTICS_RELAY_BIN ||
  path.join(ciBuild, 'src', 'relay', 'tictactics-relay');
export const gameExecutable = process.env.TICTACTICS_BIN || path.join(ciBuild, 'src', 'app', 'tictactics');

// A port nobody listens on now, over TCP or UDP.
async function freePort(kind) {
  if (kind === 'udp') {
    const socket = dgram.createSocket('udp4');
    await new Promise((resolve) => socket.bind(0, '127.0.0.1', resolve));
    const { port } = socket.address();
    await new Promise((resolve) => socket.close(resolve));
    return port;
  }
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// A program whose output goes to a log file in `outDir`; `exited` resolves to its status.
function run(executable, args, logFile, env = {}) {
  const log = fs.openSync(logFile, 'w');
  const child = spawn(executable, args, { env: { ...process.env, ...env }, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  return { child, exited, stop: () => { if (child.exitCode === null) child.kill('SIGTERM'); return exited; } };
}

// A self-signed certificate for 127.0.0.1 in `dir` (cert.pem, and key.pem readable by its owner only):
// { cert, key, spki }, spki the base64 SHA-256 of its public key, as Chromium's trust list takes it.
export function makeCertificate(dir) {
  const cert = path.join(dir, 'cert.pem');
  const key = path.join(dir, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert],
  { stdio: 'ignore' });
  fs.chmodSync(key, 0o600);
  const publicKey = execFileSync('openssl', ['x509', '-pubkey', '-noout', '-in', cert]);
  const der = execFileSync('openssl', ['pkey', '-pubin', '-outform', 'der'], { input: publicKey });
  const spki = execFileSync('openssl', ['dgst', '-sha256', '-binary'], { input: der }).toString('base64');
  return { cert, key, spki };
}

// Whether `url` answers 200; over https with `ca` as the one certificate trusted.
function answers(url, ca) {
  if (!ca) return fetch(url).then((r) => r.ok, () => false);
  return new Promise((resolve) => {
    https.get(url, { ca }, (response) => { response.resume(); resolve(response.statusCode === 200); })
      .on('error', () => resolve(false));
  });
}

// Starts the relay on free ports, serving build/web (in a cluster when `redis` is the address of one's
// lobby; over HTTPS with `tls`, a makeCertificate's result); resolves once its page answers, to { url,
// enetAddress, peerTimeoutMs, logFile, child, stop }.
export async function startRelay(outDir, { peerTimeoutMs = 3000, redis = null, logLevel = 'info', tls = null } = {}) {
  const port = await freePort('udp');
  const webPort = await freePort('tcp');
  const logFile = path.join(outDir, `relay-${webPort}.log`);
  const relay = run(relayExecutable, ['--port', String(port), '--web-port', String(webPort),
    '--web', path.join(root, 'build', 'web'), '--peer-timeout-ms', String(peerTimeoutMs), '--log-level', logLevel,
    ...(redis ? ['--redis', redis] : []), ...(tls ? ['--tls-cert', tls.cert, '--tls-key', tls.key] : [])], logFile);
  const url = `${tls ? 'https' : 'http'}://127.0.0.1:${webPort}/`;
  const ca = tls ? fs.readFileSync(tls.cert) : null;
  const end = Date.now() + 20000;
  for (;;) {
    if (relay.child.exitCode !== null) throw new Error(`the relay ended with ${relay.child.exitCode}`);
    if (await answers(url, ca)) break;
    if (Date.now() > end) throw new Error('the relay did not serve the page in 20 s');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return { url, enetAddress: `127.0.0.1:${port}`, peerTimeoutMs, logFile, child: relay.child, stop: relay.stop };
}

// A redis-server on a free loopback port without persistence, for a cluster's lobby; resolves once it
// accepts connections, to { address, stop }.
export async function startRedis(outDir) {
  const port = await freePort('tcp');
  const redis = run('redis-server', ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no'],
    path.join(outDir, `redis-${port}.log`));
  for (const end = Date.now() + 10000; ;) {
    if (redis.child.exitCode !== null) throw new Error(`redis-server ended with ${redis.child.exitCode}`);
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up) break;
    if (Date.now() > end) throw new Error('redis-server did not listen in 10 s');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { address: `127.0.0.1:${port}`, stop: redis.stop };
}

// The desktop game on the offscreen video driver, playing `matches` online matches by itself through
// the relay at `relayAddress` with the controls a player uses; `exited` resolves to its status.
export function startNativeGame(outDir, relayAddress, { level = 1, matches = 1, seed = 11, extra = [] } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tictactics-native-'));
  const game = run(gameExecutable, ['--data-dir', dataDir, '--seed', String(seed), '--autoplay', String(level),
    '--online', '--matches', String(matches), '--relay', relayAddress, '--windowed', '270x480', ...extra],
  path.join(outDir, 'native-game.log'), { SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' });
  return { ...game, dataDir };
}
