// What the tests against a real Learning Record Store share: Learning
// Locker's statements service (npm xapi-statements, in memory) started on
// 127.0.0.1 at a free port and stopped by its PID, a proxy in front of it
// that fails as a store or a network can, the statements of a registration
// read back, the native program run, and the page's own mapping of record
// lines to statements (src/presenters/web/lrs.js), which the native
// program's statements are held to as well.
//
// The service's faults, worked around here: it listens on every interface
// (preload.cjs binds it to 127.0.0.1), its pages stop at a wrap of its
// time-based ids (preload.cjs orders them), its test auth takes any
// credentials (so the tests give some, and check only that they are sent),
// and its `more` link is not escaped when filtering by agent (the reader
// mends it). Batches past about 1,000 statements slow down with the square
// of their size: the sender's are of 250.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {webcrypto} from 'node:crypto';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const nativeBinary = process.env.QWIZARD_BINARY || path.join(sourceDir, 'build/qwizard');
const service = path.join(here, 'node_modules/xapi-statements/dist/index.js');

// The page's mapping, as node loads it.
if (!globalThis.crypto) globalThis.crypto = webcrypto;
export const mapping = createRequire(import.meta.url)(path.join(sourceDir, 'src/presenters/web/lrs.js'));

export const kAuth = 'teacher:not-a-secret';
const kAuthHeader = 'Basic ' + Buffer.from(kAuth).toString('base64');

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The service on `port` (a free one when none is named), in a folder of its
// own; resolves when it answers, at most 60 s after its start.
export async function startStore(port = null) {
  port = port ?? await freePort();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwizard-lrs-'));
  const child = spawn(process.execPath, ['-r', path.join(here, 'preload.cjs'), service], {
    cwd: dir,
    env: {
      ...process.env,
      MODELS_REPO: 'memory',
      STORAGE_REPO: 'local',
      AUTH_REPO: 'test',
      EVENTS_REPO: 'test',
      EXPRESS_PORT: String(port),
      WINSTON_CONSOLE_LEVEL: 'error',
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (data) => {
    stderr += data;
  });
  const url = `http://127.0.0.1:${port}/xAPI/`;
  const started = Date.now();
  for (;;) {
    if (child.exitCode !== null) throw new Error('the store ended at its start: ' + stderr);
    try {
      const answer = await fetch(url + 'about');
      if (answer.ok) break;
    } catch (e) {
      // not yet
    }
    if (Date.now() - started > 60000) {
      child.kill('SIGKILL');
      throw new Error('the store did not answer within 60 s: ' + stderr);
    }
    await sleep(100);
  }
  return {
    url,
    port,
    pid: child.pid,
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((resolve) => child.once('exit', resolve));
        process.kill(child.pid, 'SIGTERM');
        const timer = setTimeout(() => process.kill(child.pid, 'SIGKILL'), 10000);
        await ended;
        clearTimeout(timer);
      }
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

// A proxy in front of `target` (a store's URL) on a free port of its own.
// Its mode says what it does with each request:
//   'pass'           forwards it
//   {status: N}      answers N itself
//   {delay: MS}      forwards it and answers MS later
//   'cut'            forwards it, and once the store has answered, cuts the
//                    connection without a word (a batch stored, its answer lost)
// `requests` counts the POSTs that came, and `authorizations` keeps their
// Authorization headers.
export async function startProxy(target) {
  const to = new URL(target);
  const proxy = {mode: 'pass', posts: 0, authorizations: [], sockets: new Set()};
  const server = http.createServer((request, response) => {
    if (request.method === 'POST') {
      ++proxy.posts;
      proxy.authorizations.push(request.headers.authorization);
    }
    const mode = proxy.mode;
    const body = [];
    request.on('data', (chunk) => body.push(chunk));
    request.on('end', () => {
      if (mode.status) {
        response.writeHead(mode.status, {'content-type': 'application/json'});
        response.end(JSON.stringify({message: 'the proxy answers ' + mode.status}));
        return;
      }
      const forward = http.request({
        host: to.hostname,
        port: to.port,
        path: request.url,
        method: request.method,
        headers: {...request.headers, host: to.host},
      }, (answer) => {
        const chunks = [];
        answer.on('data', (chunk) => chunks.push(chunk));
        answer.on('end', () => {
          if (mode === 'cut') {
            request.socket.destroy();
            return;
          }
          const send = () => {
            response.writeHead(answer.statusCode, answer.headers);
            response.end(Buffer.concat(chunks));
          };
          if (mode.delay) setTimeout(send, mode.delay);
          else send();
        });
      });
      forward.on('error', () => request.socket.destroy());
      forward.end(Buffer.concat(body));
    });
  });
  server.on('connection', (socket) => {
    proxy.sockets.add(socket);
    socket.on('close', () => proxy.sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const prefix = to.pathname;
  proxy.url = `http://127.0.0.1:${server.address().port}${prefix}`;
  proxy.close = () => new Promise((resolve) => {
    for (const socket of proxy.sockets) socket.destroy();
    server.close(resolve);
  });
  return proxy;
}

// Every statement the store holds for a registration, page by page.
export async function statementsOf(store, registration) {
  const statements = [];
  let next = `${store.url}statements?registration=${registration}&ascending=true&limit=200`;
  const origin = new URL(store.url).origin;
  for (let pages = 0; next; ++pages) {
    assert.ok(pages < 1000, 'more than 1000 pages');
    const answer = await fetch(next, {headers: {'X-Experience-API-Version': '1.0.3', 'Authorization': kAuthHeader}});
    assert.equal(answer.status, 200, await answer.clone().text());
    const page = await answer.json();
    statements.push(...page.statements);
    next = page.more ? origin + page.more : null;
  }
  return statements;
}

// A statement as it was sent: without what the store adds to it.
export function asSent(statement) {
  const copy = structuredClone(statement);
  delete copy.stored;
  delete copy.authority;
  delete copy.version;
  return copy;
}

// Runs the native program in `dir` with `args`; HOME is `dir` too, and the
// store's credentials are in the environment unless `env` says otherwise.
// Resolves with its status and output once it has ended (never blocking the
// event loop, which serves the proxies).
export function startQwizard(dir, args, {env = {}} = {}) {
  return spawn(nativeBinary, args, {
    cwd: dir,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {PATH: process.env.PATH, HOME: dir, QWIZARD_LRS_AUTH: kAuth, ...env},
  });
}

export async function qwizard(dir, args, {env = {}, timeout = 120000} = {}) {
  const started = Date.now();
  const child = startQwizard(dir, args, {env});
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (data) => {
    stdout += data;
  });
  child.stderr.on('data', (data) => {
    stderr += data;
  });
  const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
  const status = await exited(child);
  clearTimeout(timer);
  return {status, stdout, stderr, ms: Date.now() - started};
}

// Resolves with a child's status once it has ended and its output is read.
export function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve(child.exitCode);
    else child.once('close', (code) => resolve(code));
  });
}

export function newFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'qwizard-lrs-run-'));
}

export function keyScript(name) {
  return fs.readFileSync(path.join(sourceDir, 'tests/web/runs', name + '.keys'), 'utf8');
}

export function recordLines(file) {
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(text.endsWith('\n'));
  return text.slice(0, -1).split('\n');
}

export function snapshots(folder) {
  const texts = [];
  for (let n = 1; ; ++n) {
    const file = path.join(folder, String(n).padStart(4, '0') + '.txt');
    if (!fs.existsSync(file)) return texts;
    texts.push(fs.readFileSync(file, 'utf8'));
  }
}

// The statements of one run's registration are one a record line, and its
// start: each equal, field for field, to the page's mapping of its line.
export async function assertRunArrived(store, lines, settings, what) {
  const run = JSON.parse(lines[0]).run;
  const statements = await statementsOf(store, await mapping.nameUuid(run));
  assert.equal(statements.length, lines.length + 1, `${what}: ${statements.length} statements for ${lines.length} lines`);
  const byNumber = new Map();
  for (const s of statements) {
    const number = s.context.extensions['https://qwizard.example/xapi/extensions/line'];
    assert.ok(!byNumber.has(number), `${what}: line ${number} twice`);
    byNumber.set(number, s);
  }
  for (let i = 0; i < lines.length; ++i) {
    const expected = JSON.parse(await mapping.statementOfLine(lines[i], i + 1, settings));
    assert.deepEqual(asSent(byNumber.get(i + 1)), expected, `${what}: line ${i + 1}`);
  }
  const start = byNumber.get(0);
  assert.ok(start, `${what}: no start`);
  const learner = JSON.parse(lines[0]).learner;
  assert.deepEqual(asSent(start), JSON.parse(await mapping.runStartStatement(learner, run, start.timestamp, settings)));
  assert.ok(start.timestamp <= JSON.parse(lines[0]).time, `${what}: started after its first line`);
}

// `node tests/lrs/store.mjs`: a store for a benchmark or by hand. Prints its
// URL, and stops with its store when its standard input closes.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const served = await startStore();
  process.stdout.write(served.url + '\n');
  process.stdin.resume();
  process.stdin.on('end', async () => {
    await served.stop();
    process.exit(0);
  });
}
