// The native program against a real Learning Record Store (Learning
// Locker's statements service, in memory, on 127.0.0.1): whole headless runs
// with --lrs put one statement a record line into it, each the mapping's;
// the report read back from it is the report of the record files, byte for
// byte; and a store that is down, refuses, fails, answers late, or loses
// its answer mid-batch, or a run killed mid-batch, loses no statement and
// sends none twice as another, and changes nothing of the drill.
//
//   node --test tests/lrs/lrs.test.mjs    (tests/lrs/run-tests.sh installs what it needs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  assertRunArrived, exited, freePort, kAuth, keyScript, nativeBinary, newFolder, qwizard, recordLines, snapshots,
  sourceDir, startProxy, startQwizard, startStore, statementsOf, mapping,
} from './store.mjs';

let store;

before(async () => {
  assert.ok(fs.existsSync(nativeBinary), `no native program at ${nativeBinary}`);
  store = await startStore();
});

after(async () => {
  if (store) await store.stop();
});

const kRun = ['--pause-scale=0', '--seed-time=30000'];

// The page's mapping is held to the table the native one is held to
// (tests/lrs/StatementsTest.cpp).
test('the page\'s mapping gives the statements of the table', async () => {
  const rows = JSON.parse(fs.readFileSync(path.join(sourceDir, 'tests/lrs/fixtures/statements.json'), 'utf8'));
  for (const row of rows) {
    const settings = mapping.settingsOf(row.settings);
    const made = row.start ?
      await mapping.runStartStatement(row.start.learner, row.start.run, row.start.time, settings) :
      await mapping.statementOfLine(row.line, row.number, settings);
    assert.deepEqual(made === null ? null : JSON.parse(made), row.statement, row.what);
  }
});

// A headless run of `script` in `dir` as `learner`, its record in
// LEARNER.jsonl; `extra` adds options (--lrs=...).
async function drill(dir, script, learner, extra = [], options = {}) {
  fs.writeFileSync(path.join(dir, 'keys.txt'), script);
  fs.rmSync(path.join(dir, 'shots'), {recursive: true, force: true});
  return await qwizard(dir, ['--keys=keys.txt', '--snapshots=shots', ...kRun, `--learner=${learner}`,
    `--record=${learner}.jsonl`, ...extra], options);
}

// The same run without a store: its status and its snapshots, for the
// runs with one to be held to.
async function plainRun(script, learner) {
  const dir = newFolder();
  const run = await drill(dir, script, learner);
  return {status: run.status, shots: snapshots(path.join(dir, 'shots'))};
}

function settingsFor(activities) {
  return mapping.settingsOf({activities});
}

describe('whole runs', () => {
  const activities = 'https://class-4b.example/xapi';
  const runs = [['mono', 'ann'], ['cga', 'ben'], ['ega', 'cai'], ['ega', 'ann']];
  const dirs = [];

  before(async () => {
    for (const [script, learner] of runs) {
      const dir = newFolder();
      const run = await drill(dir, keyScript(script), learner, [`--lrs=${store.url}`, `--lrs-activities=${activities}`]);
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stderr, '', 'nothing is left to tell');
      dirs.push({dir, learner});
    }
  });

  test('one statement a record line, and the run\'s start, each the mapping\'s', async () => {
    for (const {dir, learner} of dirs) {
      await assertRunArrived(store, recordLines(path.join(dir, learner + '.jsonl')), settingsFor(activities), learner);
      assert.equal(fs.statSync(path.join(dir, learner + '.jsonl.lrs-queue')).size, 0, 'the queue is emptied');
    }
  });

  test('the report from the store is the report from the record files, in every format', async () => {
    const dir = newFolder();
    const files = dirs.map(({dir: d, learner}) => path.join(d, learner + '.jsonl'));
    const cases = [[], ['--learner=ann'], ['--learner=ben', '--since=2000-01-01'], ['--until=2000-01-01']];
    for (const filter of cases) {
      for (const format of ['text', 'csv', 'html']) {
        const what = [...filter, format].join(' ');
        const fromFiles = await qwizard(dir, ['report', `--format=${format}`, ...filter, ...files]);
        const fromStore = await qwizard(dir, ['report', `--format=${format}`, ...filter, `--lrs=${store.url}`,
          `--lrs-activities=${activities}`]);
        assert.equal(fromFiles.status, 0, fromFiles.stderr);
        assert.equal(fromStore.status, 0, fromStore.stderr);
        assert.equal(fromStore.stderr, '', what);
        assert.equal(fromStore.stdout, fromFiles.stdout, what);
        if (filter.length === 0 && format === 'text') assert.match(fromStore.stdout, /3 learners, 4 files/);
      }
    }
  });

  test('another school\'s activities are not in the report', async () => {
    const report = await qwizard(newFolder(), ['report', `--lrs=${store.url}`,
      '--lrs-activities=https://another-school.example/xapi']);
    assert.equal(report.status, 0, report.stderr);
    assert.match(report.stdout, /^Learning record report: 0 learners, 0 files\n/);
  });
});

describe('faults', () => {
  const script = keyScript('ega');
  let plain;

  before(async () => {
    plain = await plainRun(script, 'dan');
  });

  // A run against `proxy` in `mode`, then the proxy put right and `after`
  // (lrs-send, or another run) sends what is left.
  async function faultyRun(mode, {sendMode = 'pass'} = {}) {
    const proxy = await startProxy(store.url);
    try {
      proxy.mode = mode;
      const dir = newFolder();
      const run = await drill(dir, script, 'dan', [`--lrs=${proxy.url}`]);
      assert.equal(run.status, plain.status, run.stderr);
      assert.deepEqual(snapshots(path.join(dir, 'shots')), plain.shots, 'the drill as without a store');
      const lines = recordLines(path.join(dir, 'dan.jsonl'));
      proxy.mode = sendMode;
      const send = await qwizard(dir, ['lrs-send', '--record=dan.jsonl', `--lrs=${proxy.url}`]);
      assert.equal(send.status, 0, send.stderr);
      await assertRunArrived(store, lines, mapping.settingsOf({}), JSON.stringify(mode));
      assert.ok(!fs.existsSync(path.join(dir, 'dan.jsonl.lrs-rejects')), 'nothing refused');
      return {run, send, proxy};
    } finally {
      await proxy.close();
    }
  }

  for (const [name, mode, told] of [
    ['answering 500', {status: 500}, /statements wait in dan\.jsonl\.lrs-queue \(the Learning Record Store answers 500/],
    ['answering 503', {status: 503}, /answers 503/],
    ['answering 401', {status: 401}, /answers 401: it refuses the credentials/],
    ['losing its answers mid-batch', 'cut', /statements wait in dan\.jsonl\.lrs-queue/],
  ]) {
    test(`${name}: the statements wait, and are sent once it is put right`, async () => {
      const {run} = await faultyRun(mode);
      assert.match(run.stderr, told);
      assert.ok(!run.stderr.includes('not-a-secret'), 'the credentials are never told');
    });
  }

  test('answering after 10 s: the run does not wait for it; lrs-send does', async () => {
    const {run, send} = await faultyRun({delay: 10000}, {sendMode: {delay: 10000}});
    // Its end waits at most 2 s for the queue, not for the store.
    assert.ok(run.ms < 9000, `the run took ${run.ms} ms`);
    assert.match(run.stderr, /statements? waits? in dan\.jsonl\.lrs-queue/);
    assert.ok(send.ms >= 10000, `lrs-send took ${send.ms} ms`);
  });

  test('the credentials are sent, from the environment or from --lrs-auth', async () => {
    const proxy = await startProxy(store.url);
    try {
      const dir = newFolder();
      fs.writeFileSync(path.join(dir, 'auth.txt'), 'from-file:its password\n', {mode: 0o600});
      await drill(dir, script, 'eve', [`--lrs=${proxy.url}`], {env: {QWIZARD_LRS_AUTH: kAuth}});
      await drill(dir, script, 'eve', [`--lrs=${proxy.url}`, '--lrs-auth=auth.txt']);
      const basic = (text) => 'Basic ' + Buffer.from(text).toString('base64');
      assert.equal(proxy.authorizations[0], basic(kAuth));
      assert.equal(proxy.authorizations.at(-1), basic('from-file:its password'));
    } finally {
      await proxy.close();
    }
  });

  test('down at the start and up later: the next run sends what the first left, and its own', async () => {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}/xAPI/`;
    const dir = newFolder();
    const first = await drill(dir, script, 'fay', [`--lrs=${url}`]);
    assert.equal(first.status, plain.status);
    assert.match(first.stderr, /statements wait in fay\.jsonl\.lrs-queue \(the Learning Record Store cannot be reached/);
    const firstLines = recordLines(path.join(dir, 'fay.jsonl'));
    const late = await startStore(port);
    try {
      const second = await drill(dir, script, 'fay', [`--lrs=${url}`]);
      assert.equal(second.status, plain.status, second.stderr);
      assert.equal(second.stderr, '');
      const all = recordLines(path.join(dir, 'fay.jsonl'));
      await assertRunArrived(late, firstLines, mapping.settingsOf({}), 'the first run');
      await assertRunArrived(late, all.slice(firstLines.length), mapping.settingsOf({}), 'the second run');
    } finally {
      await late.stop();
    }
  });

  test('a run killed while its batch is under way: lrs-send sends it, once', async () => {
    const proxy = await startProxy(store.url);
    try {
      proxy.mode = {delay: 3000};
      const dir = newFolder();
      fs.writeFileSync(path.join(dir, 'keys.txt'), script);
      const child = startQwizard(dir, ['--keys=keys.txt', ...kRun, '--learner=gus', '--record=gus.jsonl',
        `--lrs=${proxy.url}`]);
      // Killed once its first batch is with the store and before its answer,
      // and once the record holds a line (the run's start is queued, and may
      // be sent, before the record's first line is written).
      const recordFile = path.join(dir, 'gus.jsonl');
      const hasLine = () => fs.existsSync(recordFile) && fs.readFileSync(recordFile, 'utf8').includes('\n');
      for (let i = 0; (proxy.posts === 0 || !hasLine()) && i < 500; ++i) await new Promise((r) => setTimeout(r, 10));
      assert.ok(proxy.posts > 0, 'no batch was sent');
      assert.ok(hasLine(), 'no record line was written');
      child.kill('SIGKILL');
      await exited(child);
      await new Promise((r) => setTimeout(r, 3500));  // the store has taken that batch by now
      proxy.mode = 'pass';
      const send = await qwizard(dir, ['lrs-send', '--record=gus.jsonl', `--lrs=${proxy.url}`]);
      assert.equal(send.status, 0, send.stderr);
      const lines = recordLines(path.join(dir, 'gus.jsonl'));
      const run = JSON.parse(lines[0]).run;
      const statements = await statementsOf(store, await mapping.nameUuid(run));
      // Killed where it was: its start and the lines it had queued, each
      // once; the record may hold one more, written and not yet queued.
      const numbers = statements.map((s) => s.context.extensions['https://qwizard.example/xapi/extensions/line']);
      numbers.sort((a, b) => a - b);
      assert.deepEqual(numbers, Array.from({length: numbers.length}, (_, i) => i), 'each line once, none missing');
      assert.ok(numbers.length - 1 >= lines.length - 1 && numbers.length - 1 <= lines.length,
          `${numbers.length - 1} statements of ${lines.length} lines`);
      for (const s of statements.filter((s) => s.context.extensions['https://qwizard.example/xapi/extensions/line'] > 0)) {
        const number = s.context.extensions['https://qwizard.example/xapi/extensions/line'];
        assert.equal(JSON.stringify(s.context.extensions['https://qwizard.example/xapi/extensions/record']),
            lines[number - 1]);
      }
    } finally {
      await proxy.close();
    }
  });

  test('a statement the store refuses is set aside and told once; the rest arrive', async () => {
    const dir = newFolder();
    const port = await freePort();
    const down = `http://127.0.0.1:${port}/xAPI/`;
    await drill(dir, script, 'hal', [`--lrs=${down}`]);
    // A line torn in the middle of the queue, as a full disk leaves one.
    const queue = path.join(dir, 'hal.jsonl.lrs-queue');
    const statements = fs.readFileSync(queue, 'utf8').split('\n').filter((l) => l !== '');
    fs.writeFileSync(queue, [...statements.slice(0, 3), '{"id":"torn', ...statements.slice(3)].join('\n') + '\n');
    const send = await qwizard(dir, ['lrs-send', '--record=hal.jsonl', `--lrs=${store.url}`]);
    assert.equal(send.status, 0, send.stderr);
    assert.match(send.stderr, /^qwizard: the Learning Record Store refused 1 statement \(400: .*\); set aside in hal\.jsonl\.lrs-rejects\n$/);
    const rejects = fs.readFileSync(path.join(dir, 'hal.jsonl.lrs-rejects'), 'utf8').split('\n').filter((l) => l);
    assert.equal(rejects.length, 1);
    assert.equal(JSON.parse(rejects[0]).statement, '{"id":"torn');
    await assertRunArrived(store, recordLines(path.join(dir, 'hal.jsonl')), mapping.settingsOf({}), 'hal');
    // Sent again: nothing more to send, nothing refused again.
    const again = await qwizard(dir, ['lrs-send', '--record=hal.jsonl', `--lrs=${store.url}`]);
    assert.equal(again.status, 0);
    assert.equal(again.stderr, '');
    assert.match(again.stdout, /^0 statements sent to .*; 0 left in hal\.jsonl\.lrs-queue\n$/);
  });

  test('two runs at once on the state folder\'s one queue, and two lrs-send at once', async () => {
    const home = newFolder();
    const runs = [];
    for (const learner of ['ida', 'jon']) {
      fs.writeFileSync(path.join(home, learner + '.keys'), script);
      runs.push(startQwizard(home, ['--keys=' + learner + '.keys', ...kRun, `--learner=${learner}`,
        `--lrs=${store.url}`]));
    }
    assert.deepEqual(await Promise.all(runs.map(exited)), [plain.status, plain.status]);
    // Two more runs against a store that is not there fill the queue; then
    // two lrs-send at once send it.
    const down = `http://127.0.0.1:${await freePort()}/xAPI/`;
    for (const learner of ['kim', 'lea']) {
      fs.writeFileSync(path.join(home, learner + '.keys'), script);
      const run = await qwizard(home, ['--keys=' + learner + '.keys', ...kRun, `--learner=${learner}`, `--lrs=${down}`]);
      assert.equal(run.status, plain.status);
    }
    const senders = [0, 1].map(() => startQwizard(home, ['lrs-send', `--lrs=${store.url}`]));
    assert.deepEqual(await Promise.all(senders.map(exited)), [0, 0]);
    // Each run whole: its start, and its lines 1 to its end's number, once each.
    const queue = path.join(home, '.local/state/qwizard/lrs-queue');
    assert.equal(fs.statSync(queue).size, 0);
    for (const learner of ['ida', 'jon', 'kim', 'lea']) {
      const page = await fetch(`${store.url}statements?agent=${encodeURIComponent(JSON.stringify(
          {objectType: 'Agent', account: {homePage: 'https://qwizard.example', name: learner}}))}&limit=500`,
      {headers: {'X-Experience-API-Version': '1.0.3', 'Authorization': 'Basic eDp5'}});
      const statements = (await page.json()).statements;
      const numbers = statements.map((s) => s.context.extensions['https://qwizard.example/xapi/extensions/line']).sort((a, b) => a - b);
      const last = Math.max(...numbers);
      assert.deepEqual(numbers, Array.from({length: last + 1}, (_, i) => i), learner);
      assert.equal(statements.find((s) => s.context.extensions['https://qwizard.example/xapi/extensions/line'] === last)
          .verb.id, 'http://adlnet.gov/expapi/verbs/terminated', learner);
    }
  });
});
