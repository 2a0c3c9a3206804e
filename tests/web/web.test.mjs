// The web page in a real headless Chromium: whole runs key by key in each
// flavour, the canvas read back at every key wait and pause equal to the
// native program's headless snapshots of the same run pixel for pixel; the
// flavour remembered across a reload and "Start again"; a browser that
// refuses its storage; the break key; the touch keypad; the options of the
// address; the canvas and its scaling, on desktops and phones; what
// assistive technology finds (Chromium's accessibility tree, axe-core); the
// line on how to type a column answer; the beep; the learning record kept
// in the browser's storage, as the native program's record of the same run;
// and its statements sent to a Learning Record Store that the site names.
//
//   node --test tests/web/web.test.mjs    (tests/web/run-tests.sh builds what it needs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  axeViolations, comparableLines, decodeRgb, dataUrlBytes, eventsOf, firstDifference, framesOf, headlessRun,
  heardRows, launchBrowser, nativeBinary, newRunPage, parseKeyScript, playKeys, screenReading, serveSite, siteDir,
  sourceDir, storedRecord, waitForEnd, waitForWaits,
} from './support.mjs';
import {assertRunArrived, mapping, startProxy, startStore, statementsOf} from '../lrs/store.mjs';

const kRunArgs = ['--seed-time=30000', '--pause-scale=0'];
const kRunQuery = '?seed-time=30000&pause-scale=0';

let site;
let browser;

before(async () => {
  for (const file of ['index.html', 'qwizard.js', 'qwizard.wasm']) {
    assert.ok(fs.existsSync(path.join(siteDir, file)), `no ${file} in ${siteDir}: build the site first`);
  }
  assert.ok(fs.existsSync(nativeBinary), `no native program at ${nativeBinary}`);
  site = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// Each frame the page showed equals the headless snapshot in the same place
// of the same run: the picture read back from the canvas, and the text.
function assertSameFrames(frames, shots, what) {
  assert.equal(frames.length, shots.length, `${what}: the page showed ${frames.length} frames, headless ${shots.length}`);
  for (let i = 0; i < frames.length; ++i) {
    const n = String(i + 1).padStart(4, '0');
    assert.equal(frames[i].text, shots[i].txt, `${what}: the text of frame ${n}`);
    const difference = firstDifference(decodeRgb(dataUrlBytes(frames[i].png)), decodeRgb(shots[i].png));
    assert.equal(difference, null, `${what}: frame ${n} differs at ${difference}`);
  }
}

// The page's record of `learner` holds what the native record holds: the
// same lines with the same fields and values, but for when and how fast.
async function assertSameRecord(page, learner, nativeRecord, what) {
  assert.ok(nativeRecord, `${what}: no native record`);
  assert.deepEqual(comparableLines(await storedRecord(page, learner)), comparableLines(nativeRecord), what);
}

// The arguments of a native run that records as the page does: the page's
// learner, "learner" when the address names none.
function recordingArgs(args) {
  const named = args.some((arg) => arg.startsWith('--learner='));
  return [...args, '--record=record.jsonl', ...(named ? [] : ['--learner=learner'])];
}

// Plays `script` in a fresh page (with `stored` in its storage first) and
// the same keys headless, recording; the frames of both must be the same.
async function runBoth(script, {stored = null, query = kRunQuery, args = kRunArgs, breakKey} = {}) {
  const context = await browser.newContext();
  try {
    if (stored !== null) {
      await context.addInitScript((value) => {
        if (!sessionStorage.getItem('qwizard-test-seeded')) {
          localStorage.setItem('QWIZARD.CFG', value);
          sessionStorage.setItem('qwizard-test-seeded', '1');
        }
      }, stored);
    }
    const page = await newRunPage(context);
    await page.goto(site.url + query);
    const broken = await playKeys(page, parseKeyScript(script), {breakKey});
    await waitForEnd(page);
    const frames = framesOf(await eventsOf(page), broken);
    const native = headlessRun(script, {args: recordingArgs(args), config: stored, record: 'record.jsonl'});
    assert.deepEqual(page.errors, []);
    return {page, context, frames, native};
  } catch (error) {
    await context.close();
    throw error;
  }
}

describe('whole runs', () => {
  for (const flavour of ['mono', 'cga', 'ega']) {
    test(`${flavour}: key by key, every frame as the headless snapshot`, async () => {
      const script = fs.readFileSync(path.join(sourceDir, 'tests/web/runs', flavour + '.keys'), 'utf8');
      const {page, context, frames, native} = await runBoth(script);
      try {
        assert.equal(native.status, 0, native.stderr);
        assertSameFrames(frames, native.shots, flavour);
        await assertSameRecord(page, 'learner', native.record, flavour);
        // The configuration file: the same bytes as on the disk.
        const stored = await page.evaluate(() => localStorage.getItem('qwizard.cfg'));
        assert.equal(stored, native.config);
        assert.ok(await page.locator('#again').isVisible(), 'the "Start again" button');
      } finally {
        await context.close();
      }
    });
  }
});

test('the flavour is remembered across a reload and by "Start again"', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context);
    await page.goto(site.url + kRunQuery);
    // EGA/VGA chosen at the prompt, then the run left at the next question.
    await playKeys(page, parseKeyScript('3'));
    await waitForWaits(page, 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), ' 3 \r\n');

    // Again, with the file there: no prompt, the same frames as a headless
    // run that finds " 3 " in its file.
    const native = headlessRun('x', {args: kRunArgs, config: ' 3 \r\n'});
    await page.reload();
    await waitForWaits(page, 0);
    // The frames up to the first key wait; the headless run goes on past it
    // with its "x".
    const frames = await eventsOf(page);
    assert.ok(native.shots.length > frames.length);
    assertSameFrames(frames, native.shots.slice(0, frames.length), 'after the reload');

    // "Start again" at the end of a run starts a new one, in the same flavour.
    await playKeys(page, parseKeyScript('n{Enter}5{Enter}'));
    await waitForEnd(page);
    await page.locator('#again').click();
    await waitForWaits(page, 0);
    assert.doesNotMatch((await eventsOf(page)).map((e) => e.text).join(''), /Choose the type of adapter/);
    assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), ' 3 \r\n');
  } finally {
    await context.close();
  }
});

test('keys typed during a pause stay queued, in order, and the pause takes its time', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    // One count 0.05 ms: each of the title's two holds of 3500 counts 175 ms.
    await page.goto(site.url + '?seed-time=30000&pause-scale=0.05');
    await waitForWaits(page, 0);
    await page.keyboard.press('1');
    await page.waitForFunction(() => window.__qwizard.events.some((e) => e.kind === 'pause'));
    // Answered ahead, during the holds: no instructions, then the menu's 5.
    await page.keyboard.type('n');
    await page.keyboard.press('Enter');
    await page.keyboard.press('5');
    await waitForWaits(page, 1);
    const events = await eventsOf(page);
    assert.equal(events.filter((e) => e.kind === 'wait').length, 2, 'no wait between the prompt and the results');
    assert.match(events[events.length - 1].text, /RESULTS/);
    const holds = events.filter((e) => e.kind === 'pause').slice(0, 2);
    for (const hold of holds) {
      const next = events[events.indexOf(hold) + 1];
      assert.ok(next.at - hold.at >= 170, `a hold of ${(next.at - hold.at).toFixed(1)} ms`);
    }
  } finally {
    await context.close();
  }
});

// Storage refused in three ways: full, refused on writing, and not given at
// all (the page's storage switched off), each the disk that refuses a write.
const kRefusals = [
  {
    name: 'full storage on the first visit: the trap cannot create the file',
    refuse: 'setItem-quota',
    stored: null,
    keys: 'x',
    expect: /Error 61 in the error trap, at \d+\s*\nHit any key to return to system/,
    note: /storage for this page is full/,
  },
  {
    name: 'no storage at all',
    refuse: 'none',
    stored: null,
    keys: 'x',
    expect: /Error 70 in the error trap, at \d+\s*\nHit any key to return to system/,
    note: /does not let the page store it/,
  },
  {
    name: 'storage refused when the chosen adapter is written',
    refuse: 'setItem-security',
    stored: ' 4 \r\n',
    keys: '2',
    expect: /^ 70 {12}\d+ *$/m,  // the code, blanks to column 15, the location
    note: /does not let the page store it/,
  },
];

describe('a browser that refuses its storage', () => {
  for (const refusal of kRefusals) {
    test(refusal.name, async () => {
      const context = await browser.newContext();
      try {
        if (refusal.stored !== null) {
          await context.addInitScript((value) => localStorage.setItem('QWIZARD.CFG', value), refusal.stored);
        }
        await context.addInitScript((how) => {
          if (how === 'none') {
            Object.defineProperty(window, 'localStorage', {get() {
              throw new DOMException('storage is switched off', 'SecurityError');
            }});
          } else {
            const name = how === 'setItem-quota' ? 'QuotaExceededError' : 'SecurityError';
            Storage.prototype.setItem = function() {
              throw new DOMException('refused', name);
            };
          }
        }, refusal.refuse);
        const page = await newRunPage(context);
        await page.goto(site.url + kRunQuery);
        await playKeys(page, parseKeyScript(refusal.keys));
        await waitForEnd(page);
        const events = await eventsOf(page);
        assert.match(events[events.length - 1].text, refusal.expect);
        // The record's run line could not be kept either: the page says so.
        assert.match(await page.locator('#record-note').textContent(), refusal.note);
        assert.deepEqual(page.errors, []);
        if (refusal.stored !== null) {
          // The old file stays as it was.
          assert.deepEqual(await page.evaluate(() => ({...localStorage})), {'QWIZARD.CFG': refusal.stored});
        }
        assert.ok(await page.locator('#again').isVisible());
      } finally {
        await context.close();
      }
    });
  }
});

// The break key in a line input (after a digit typed) and at the menu
// (after a key it ignores): "*Break*", the key wait, the end, as headless.
const kBreaks = [
  {name: 'Ctrl+C in a line input', script: '1n{Enter}12{Break}x', breakKey: 'Control+c'},
  {name: 'Ctrl+Break at the menu', script: '2n{Enter}9{Break}{Enter}', breakKey: 'Control+Pause'},
];

describe('the break key', () => {
  for (const c of kBreaks) {
    test(c.name, async () => {
      const {page, context, frames, native} = await runBoth(c.script, {breakKey: c.breakKey});
      try {
        assert.equal(native.status, 130, native.stderr);
        assertSameFrames(frames, native.shots, c.name);
        await assertSameRecord(page, 'learner', native.record, c.name);
        assert.match(frames[frames.length - 2].text, /\*Break\*\s*\nHit any key to return to system/);
        assert.ok(await page.locator('#again').isVisible());
      } finally {
        await context.close();
      }
    });
  }
});

test('the touch keypad drives a whole problem set', async () => {
  const context = await browser.newContext({hasTouch: true, isMobile: true, viewport: {width: 412, height: 860}});
  try {
    const page = await newRunPage(context);
    await page.goto(site.url + kRunQuery);
    assert.ok(await page.evaluate(() => matchMedia('(pointer: coarse)').matches));
    assert.ok(await page.locator('#keypad').isVisible());
    // Adapter 1, no instructions, addition, "5", Backspace, "2" problems:
    // one right, one wrong three times; then the results and the end.
    const script = '1n{Enter}15{Backspace}2{Enter}29{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';
    const keypadKey = (key) => key.char || key.name;
    let waits = 0;
    for (const key of parseKeyScript(script)) {
      await waitForWaits(page, waits);
      const button = page.locator(`#keypad button[data-key="${keypadKey(key)}"]`);
      // The first key as assistive technology presses a button: a click
      // with no pointer before it. The others tapped: one key each.
      if (waits++ === 0) await button.evaluate((element) => element.click());
      else await button.tap();
    }
    await waitForEnd(page);
    const native = headlessRun(script, {args: kRunArgs});
    assert.equal(native.status, 0, native.stderr);
    assertSameFrames(await eventsOf(page), native.shots, 'touch');
    assert.match(native.shots.map((s) => s.txt).join(''), /You are Correct!/);
  } finally {
    await context.close();
  }
});

// The options of the address are the command line's, checked as it checks
// them; a bad one is explained in the address's form, with the options the
// page takes (none of the command line's own), and nothing runs.
const kBadOptions = [
  {query: '?colour=red', says: 'the page has no option ?colour=red'},
  {query: '?pause-scale=-1', says: 'bad option ?pause-scale=-1 in the address: expected a number from 0 to 1000'},
  {query: '?seed-time=86400', says: 'bad option ?seed-time=86400 in the address: expected seconds since midnight'},
  {query: '?tables=0', says: 'bad option ?tables=0 in the address: expected tables from 1 to 99'},
  {query: '?learner=', says: 'bad option ?learner= in the address: needs a name'},
  {query: '?fullscreen=yes', says: '?fullscreen=yes is an option of the command line, not of the web page'},
  {query: '?keys', says: '?keys is an option of the command line, not of the web page'},
  {query: '?blocks=sextants', says: '?blocks=sextants is an option of the command line, not of the web page'},
  // A Learning Record Store is named by the site (lrs.json), never by the address.
  {query: '?lrs=https://lrs.example/xapi/',
    says: '?lrs=https://lrs.example/xapi/ is an option of the command line, not of the web page'},
  {query: '?retry-missed=ann.jsonl', says: 'bad option ?retry-missed=ann.jsonl in the address: expected ?retry-missed=1'},
  {query: '?help', says: null},
];

describe('options in the address', () => {
  for (const c of kBadOptions) {
    test(`${c.query}: explained in the address's form, nothing run`, async () => {
      const context = await browser.newContext();
      try {
        const page = await newRunPage(context);
        await page.goto(site.url + c.query);
        await page.locator('#message').waitFor({state: 'visible'});
        const message = await page.locator('#message').textContent();
        if (c.says !== null) assert.ok(message.startsWith('qwizard: ' + c.says), message);
        for (const example of ['?tables=7', '?seed-time=36000', '?learner=Ann', '?retry-missed=1', '?aspect=4:3']) {
          assert.ok(message.includes(example), `${example} in ${message}`);
        }
        assert.doesNotMatch(message, /--[a-z]|usage: qwizard/);
        assert.ok(!(await page.locator('#frame').isVisible()));
        assert.deepEqual(await eventsOf(page), []);
      } finally {
        await context.close();
      }
    });
  }

  // Taken as the command line takes them: the same frames and record.
  test('?learner=ANN&tables=7 as --learner=ANN --tables=7', async () => {
    const script = '1n{Enter}31{Enter}' + '{Enter}'.repeat(12);  // a multiplication, wrong; the results; the end
    const args = [...kRunArgs, '--learner=ANN', '--tables=7'];
    const query = kRunQuery + '&learner=ANN&tables=7';
    const native = headlessRun(script, {args});
    const {page, context, frames, native: recorded} = await runBoth(script, {query, args});
    try {
      assert.equal(native.status, 0, native.stderr);
      assertSameFrames(frames, native.shots, 'tables');
      await assertSameRecord(page, 'ANN', recorded.record, 'tables');
    } finally {
      await context.close();
    }
  });
});

test('the line-input cursor blinks with the period the program gives the page', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    await page.goto(site.url + kRunQuery);
    await playKeys(page, parseKeyScript('1'));
    await waitForWaits(page, 1);  // "instructions (y/n)": line input
    const cursor = await page.evaluate(() => {
      const element = document.getElementById('cursor');
      return {hidden: element.hidden, duration: getComputedStyle(element).animationDuration};
    });
    assert.equal(cursor.hidden, false);
    assert.ok(parseFloat(cursor.duration) > 0, `the blink takes ${cursor.duration}`);
  } finally {
    await context.close();
  }
});

const kLayouts = [
  {query: kRunQuery, viewport: {width: 1300, height: 760}, shown: [1280, 700]},
  {query: kRunQuery, viewport: {width: 1280, height: 700}, shown: [1280, 700]},  // no room kept around it
  {query: kRunQuery, viewport: {width: 1279, height: 700}, shown: [640, 350]},
  {query: kRunQuery + '&aspect=4:3', viewport: {width: 1300, height: 1000}, shown: [1280, 960]},
  {query: kRunQuery + '&aspect=4:3', viewport: {width: 1000, height: 800}, shown: [640, 480]},
  {query: kRunQuery, viewport: {width: 500, height: 400}, shown: [492, 269]},  // smaller than the picture: fitted
];

describe('the canvas', () => {
  for (const c of kLayouts) {
    test(`${c.viewport.width}x${c.viewport.height} ${c.query}: 640x350 shown at ${c.shown.join('x')}`, async () => {
      const context = await browser.newContext({viewport: c.viewport});
      try {
        const page = await newRunPage(context, {capture: false});
        await page.goto(site.url + c.query);
        await waitForWaits(page, 0);
        const size = await page.evaluate(() => {
          const canvas = document.getElementById('screen');
          return [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight];
        });
        assert.deepEqual(size, [640, 350, ...c.shown]);
      } finally {
        await context.close();
      }
    });
  }
});

// Types `keys` (a key script), each when the page waits for a key, then
// waits until the page waits again or the run ends; gives the page's last
// event.
async function typeAndWait(page, keys) {
  const waits = (await eventsOf(page)).filter((e) => e.kind === 'wait').length;
  const list = parseKeyScript(keys);
  await playKeys(page, list);
  await page.waitForFunction((n) => {
    const events = window.__qwizard.events;
    return events.filter((e) => e.kind === 'wait').length > n || events.some((e) => e.kind === 'end');
  }, waits + list.length - 1, {timeout: 10000});
  const events = await eventsOf(page);
  return events[events.length - 1];
}

// The numbers of the column problem on a snapshot's screen.
function columnProblem(text) {
  const top = Number(/What is +(\d+)/.exec(text)[1]);
  const bottom = Number(/^ *[-+x] +(\d+) *$/m.exec(text)[1]);
  return {top, bottom};
}

// The keys of an answer row: the digits from the right, then Enter unless
// the row fills by itself at `mostDigits`.
function rowKeys(value, mostDigits) {
  const digits = String(value).split('').reverse().join('');
  return digits.length < mostDigits ? digits + '{Enter}' : digits;
}

const kHowToAnswer = 'Type the answer from the right: ones first, then tens.';

// What assistive technology finds at the moments of a run that matter, from
// Chromium's accessibility tree and with axe-core, on a desktop and on a
// phone: the page's heading and landmarks, the canvas an image with a name,
// the focus on the screen from the start with its ring, and the polite live
// region with the screen's text as the headless snapshot of the same moment
// has it, a new screen given whole and a typed digit as its row alone. The
// desktop runs the EGA/VGA flavour, whose text is on the graphics page.
const kDevices = [
  {name: 'a desktop', adapter: '3', options: {viewport: {width: 1300, height: 800}}},
  {
    name: 'a phone',
    adapter: '1',
    options: {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true, deviceScaleFactor: 3},
  },
];

describe('assistive technology', () => {
  for (const device of kDevices) {
    test(`on ${device.name}: the screen read as text, every control named, no axe-core violation`, async () => {
      const context = await browser.newContext(device.options);
      try {
        const page = await newRunPage(context, {capture: false});
        await page.goto(site.url + kRunQuery);
        let typed = '';
        let last = null;
        const reach = async (keys) => {
          last = await typeAndWait(page, keys);
          typed += keys;
        };
        // The moment's reading against the headless snapshot of the same keys:
        // the one taken before a key that every wait passes over (the
        // snapshot at the end, in the EGA/VGA flavour, is of the text mode
        // the run ends in), or the last one when the run has ended.
        const check = async (moment, {ended = false} = {}) => {
          const shots = headlessRun(ended ? typed : typed + '{F12}', {args: kRunArgs}).shots;
          const text = shots[shots.length - (ended ? 1 : 2)].txt;
          const reading = await screenReading(page);
          assert.equal(reading.role, 'region', moment);
          assert.equal(reading.live, 'polite', moment);
          assert.equal(reading.atomic, false, `${moment}: rows read one by one`);
          assert.deepEqual(reading.rows, heardRows(text), moment);
          assert.deepEqual(await axeViolations(page), [], moment);
          return {reading, text};
        };

        await waitForWaits(page, 0);
        last = (await eventsOf(page))[0];
        const question = await check('the adapter question');
        assert.deepEqual(question.reading.focused, {role: 'application', name: 'qwizard: the keys you type go to the drill'});
        assert.deepEqual(question.reading.canvas, {role: 'image', name: 'qwizard screen'});
        assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');
        assert.deepEqual(heardRows(last.added.join('\n')), heardRows(question.text), 'a new screen given whole');

        await reach(device.adapter + 'n{Enter}11{Enter}');  // no instructions, addition, one problem
        const problem = await check('the first problem');
        assert.ok(problem.reading.rows.includes('PROBLEM # 1'));
        assert.equal(problem.reading.hint, kHowToAnswer);
        assert.deepEqual(heardRows(last.added.join('\n')), [...heardRows(problem.text), kHowToAnswer]);

        const {top, bottom} = columnProblem(problem.text);
        const answer = rowKeys(top + bottom, 3);
        await reach(answer[0]);
        const digit = await check('a digit typed');
        assert.deepEqual(heardRows(last.added.join('\n')), [answer[0]], 'the digit\'s row alone');
        assert.equal(digit.reading.hint, kHowToAnswer);

        await reach(answer.slice(1));
        const right = await check('the right answer');
        assert.ok(right.reading.rows.includes('You are Correct!'));
        assert.equal(right.reading.hint, '', 'no line on how to answer after the answer');

        await reach('n{Enter}');
        const results = await check('the results table');
        for (const label of ['RESULTS', 'ADDITION', 'SUBTRACTION', 'MULTIPLICATION', 'DIVISION']) {
          assert.ok(results.reading.rows.some((row) => row.includes(label)), label);
        }

        await reach('{Enter}');
        await waitForEnd(page);
        await check('the end', {ended: true});
        // The keyboard reaches the buttons at the end, each with its ring.
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
        assert.equal(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'solid');
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// The line under the screen on how to type a column answer: there while a
// row of it is read, as the program says which (the worksheet's rows each
// their own), gone once the answer is in, and never for a division.
test('the line on how to answer follows the column rows, and only them', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    // The first multiplication of this seed is 63 x 27.
    await page.goto(site.url + '?seed-time=0&pause-scale=0');
    const hint = () => page.locator('#how-to-answer').textContent();
    const steps = [
      {keys: '1n{Enter}', hint: ''},
      {keys: '31{Enter}', hint: 'First row, from the right: the top number times the ones digit.'},
      {keys: '144', hint: 'Tens row, from the right, without the zero at its end.'},
      {keys: '621', hint: 'Total, from the right: the two rows added up.'},
      {keys: '1071', hint: ''},
      {keys: 'y{Enter}41{Enter}', hint: ''},  // a division
    ];
    for (const step of steps) {
      const event = await typeAndWait(page, step.keys);
      assert.equal(await hint(), step.hint, step.keys);
      if (step.keys === '1071') assert.match(event.text, /You are Correct!/);
      if (step.keys.startsWith('y')) assert.match(event.text, /What is +\d+ \/ \d+/);
    }
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

// On a phone the screen is as large as the phone holds: upright, the whole
// width, with a note that turning the phone makes it larger; on its side,
// the height, the keypad beside it. Nothing needs scrolling, the line on how
// to answer included, and the pixels stay sharp.
test('on a phone the screen fills the width upright and the height on its side', async () => {
  const context = await browser.newContext(
      {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
  try {
    const page = await newRunPage(context, {capture: false});
    await page.goto(site.url + kRunQuery);
    await typeAndWait(page, '1n{Enter}11{Enter}');  // a column problem: its line shows
    const measure = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const scroller = document.scrollingElement;
      resolve({
        canvas: box('screen'),
        keypad: box('keypad'),
        hint: box('how-to-answer'),
        turnNote: getComputedStyle(document.getElementById('turn-note')).display !== 'none',
        scrolls: scroller.scrollWidth > innerWidth || scroller.scrollHeight > innerHeight,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
      });
    })));

    const upright = await measure();
    assert.ok(upright.canvas.width >= 0.95 * 390, `the screen ${upright.canvas.width} wide`);
    assert.ok(upright.turnNote, 'the note on turning the phone');
    assert.ok(!upright.scrolls, 'nothing scrolls');
    assert.ok(upright.hint.top >= upright.canvas.bottom - 0.5 && upright.hint.bottom <= 844);
    assert.equal(upright.rendering, 'pixelated');

    await page.setViewportSize({width: 844, height: 390});
    const side = await measure();
    assert.ok(side.canvas.height >= 330, `the screen ${side.canvas.height} high`);
    assert.ok(side.keypad.left >= side.canvas.right, 'the keypad beside the screen');
    assert.ok(side.keypad.top < side.canvas.bottom && side.keypad.bottom > side.canvas.top);
    assert.ok(!side.turnNote);
    assert.ok(!side.scrolls, 'nothing scrolls');
    assert.ok(side.hint.bottom <= 390, 'the line on how to answer in view');
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

// A tablet upright already shows the screen at 1x, as it would on its side:
// no note on turning it.
test('on a tablet upright no note says to turn it', async () => {
  const context = await browser.newContext({viewport: {width: 800, height: 1280}, isMobile: true, hasTouch: true});
  try {
    const page = await newRunPage(context, {capture: false});
    await page.goto(site.url + kRunQuery);
    await waitForWaits(page, 0);
    assert.ok(await page.locator('#keypad').isVisible());
    assert.ok(await page.locator('#turn-note').isHidden());
    assert.equal(await page.evaluate(() => document.getElementById('screen').clientWidth), 640);
  } finally {
    await context.close();
  }
});

// The beep, counted by a stand-in for Web Audio: one tone a beep, the
// program's tone, and nothing open once the tones are over.
function stubAudio() {
  const tones = {started: [], open: 0};
  window.__tones = tones;
  window.AudioContext = class {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.destination = {};
      ++tones.open;
    }
    createGain() {
      return {gain: {value: 1}, connect: (node) => node};
    }
    createOscillator() {
      const tone = {type: 'sine', frequency: {value: 440}, onended: null};
      let gain = null;
      tone.connect = (node) => (gain = node);
      tone.start = () => tones.started.push({type: tone.type, hz: tone.frequency.value, volume: gain.gain.value});
      tone.stop = (when) => setTimeout(() => tone.onended && tone.onended(), when === undefined ? 0 : 20);
      return tone;
    }
    resume() {
      return Promise.resolve();
    }
    close() {
      --tones.open;
      this.state = 'closed';
      return Promise.resolve();
    }
  };
}

const kBeeps = [
  {
    name: 'three characters past a full line',
    setUp: async (page) => {
      await typeAndWait(page, '1');  // the instructions question: line input
      await page.keyboard.type('n'.repeat(255 + 3));
    },
    tones: 3,
  },
  {
    name: 'keys past the key queue\'s bound, typed at once',
    setUp: (page) => page.evaluate(() => {
      // Keys that the adapter question passes over, all before it takes one.
      for (let i = 0; i < 4096 + 50; ++i) window.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', code: 'KeyA'}));
    }),
    tones: 1,
  },
];

describe('the beep', () => {
  for (const c of kBeeps) {
    test(`${c.name}: ${c.tones} tone${c.tones > 1 ? 's' : ''}`, async () => {
      const context = await browser.newContext();
      try {
        await context.addInitScript(stubAudio);
        const page = await newRunPage(context, {capture: false});
        await page.goto(site.url + kRunQuery);
        await waitForWaits(page, 0);
        await c.setUp(page);
        await page.waitForFunction((n) => window.__tones.started.length >= n, c.tones);
        // Once the tones have ended, nothing stays open, and no tone more came.
        await page.waitForFunction(() => window.__tones.open === 0);
        await page.waitForTimeout(300);
        const tones = await page.evaluate(() => window.__tones);
        assert.equal(tones.started.length, c.tones);
        for (const tone of tones.started) {
          assert.deepEqual([tone.type, tone.hz], ['square', 800]);
          assert.ok(tone.volume > 0 && tone.volume <= 0.1, `volume ${tone.volume}`);
        }
        assert.equal(tones.open, 0);
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// The learning record. A problem set with a right answer and a problem still
// wrong after the third try, in the Monochrome flavour; without the adapter
// key, for a browser that has the flavour stored.
const kRecordedSet = '1n{Enter}15{Backspace}2{Enter}29{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';
const kRecordedSetStored = kRecordedSet.slice(1);
const kMono = ' 1 \r\n';

// Remembers the type of every Blob the page makes a URL for: the download's.
function followBlobs() {
  window.__qwizardBlobs = [];
  const create = URL.createObjectURL;
  URL.createObjectURL = function(blob) {
    window.__qwizardBlobs.push(blob.type);
    return create.call(URL, blob);
  };
}

// The first part of learner's record, `text`, in the storage of the
// context's pages before their first load (not again after a reload).
async function storeRecordPart(context, text) {
  await context.addInitScript((part) => {
    if (!sessionStorage.getItem('qwizard-test-seeded')) {
      localStorage.setItem('qwizard-learner.jsonl.1', part);
      sessionStorage.setItem('qwizard-test-seeded', '1');
    }
  }, text);
}

async function downloadRecord(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

describe('the learning record', () => {
  test('kept in storage as the native record, across a reload and runs; downloaded; cleared', async () => {
    const learner = 'Zoë';  // not ASCII: the record and the download are UTF-8
    const args = [...kRunArgs, '--learner=' + learner];
    const query = kRunQuery + '&learner=' + encodeURIComponent(learner);
    const context = await browser.newContext();
    try {
      await context.addInitScript(followBlobs);
      const page = await newRunPage(context, {capture: false});
      await page.goto(site.url + query);
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      const first = headlessRun(kRecordedSet, {args: recordingArgs(args), record: 'record.jsonl'});
      assert.equal(first.status, 0, first.stderr);
      await assertSameRecord(page, learner, first.record, 'the first run');
      const types = comparableLines(first.record).map((line) => line.type).join(' ');
      assert.equal(types, 'try try try try set run');
      assert.ok(await page.locator('#record-note').isHidden(), 'no note when the record is kept');

      // The download: the stored record, byte for byte, as JSON Lines.
      const stored = await storedRecord(page, learner);
      const download = await downloadRecord(page);
      assert.equal(download.name, 'qwizard-' + learner + '.jsonl');
      assert.deepEqual(download.bytes, Buffer.from(stored, 'utf8'));
      assert.deepEqual(await page.evaluate(() => window.__qwizardBlobs), ['application/jsonl']);

      // "Start again": a second run, its lines after the first run's.
      await page.locator('#again').click();
      await playKeys(page, parseKeyScript('n{Enter}5{Enter}'));
      await waitForEnd(page);
      const second = headlessRun('n{Enter}5{Enter}', {args: recordingArgs(args), config: kMono, record: 'record.jsonl'});
      const grown = await storedRecord(page, learner);
      assert.ok(grown.startsWith(stored), 'the first run\'s lines stay as they were');
      assert.deepEqual(comparableLines(grown.slice(stored.length)), comparableLines(second.record));
      const runs = new Set(grown.trim().split('\n').map((line) => JSON.parse(line).run));
      assert.equal(runs.size, 2, 'each run its own id');
      assert.deepEqual((await downloadRecord(page)).bytes, Buffer.from(grown, 'utf8'));

      // Cleared, once confirmed; the configuration file stays.
      page.once('dialog', (dialog) => dialog.accept());
      await page.locator('#clear-record').click();
      assert.equal(await storedRecord(page, learner), '');
      assert.ok(await page.locator('#download').isDisabled());
      assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), kMono);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test('?retry-missed=1 asks first what the stored record shows missed', async () => {
    // The record of an earlier run, as the native program wrote it, in the
    // page's storage: its second problem was missed.
    const earlier = headlessRun(kRecordedSet, {args: recordingArgs(kRunArgs), record: 'record.jsonl'}).record;
    const missed = comparableLines(earlier).find((line) => line.type === 'try' && line.try === 3 && !line.correct);
    assert.ok(missed);
    const script = '1n{Enter}11{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';  // one problem, wrong three times
    const args = [...kRunArgs, '--retry-missed=missed.jsonl'];
    const context = await browser.newContext();
    try {
      await storeRecordPart(context, earlier);
      const page = await newRunPage(context);
      await page.goto(site.url + kRunQuery + '&retry-missed=1');
      await playKeys(page, parseKeyScript(script));
      await waitForEnd(page);
      const native = headlessRun(script, {args: recordingArgs(args), files: {'missed.jsonl': earlier}, record: 'record.jsonl'});
      assert.equal(native.status, 0, native.stderr);
      assertSameFrames(await eventsOf(page), native.shots, 'retry-missed');
      const now = comparableLines(native.record).find((line) => line.type === 'try');
      assert.deepEqual([now.a, now.b], [missed.a, missed.b], 'the missed problem asked again');
      assert.deepEqual(comparableLines((await storedRecord(page, 'learner')).slice(earlier.length)),
          comparableLines(native.record));
    } finally {
      await context.close();
    }
  });

  // A stored record whose last part ends inside a line (a page closed while
  // it wrote, a part edited by hand): the run's first line starts with a
  // line end, as the native record's does, whether it goes into that part or
  // into a new one, so the torn line stays a line of its own and every line
  // of the run is whole.
  const kTornParts = [
    {name: 'room in the part', torn: '{"type":"try","learner":"learner","oper'},
    {name: 'the part full', torn: '{"type":"note","pad":"' + 'x'.repeat(65536)},
  ];
  for (const c of kTornParts) {
    test(`a stored part that ends inside a line (${c.name}): a line end first`, async () => {
      const earlier = headlessRun('1n{Enter}5{Enter}', {args: recordingArgs(kRunArgs), record: 'record.jsonl'}).record;
      const torn = earlier + c.torn;
      const context = await browser.newContext();
      try {
        await storeRecordPart(context, torn);
        const page = await newRunPage(context, {capture: false});
        await page.goto(site.url + kRunQuery);
        await playKeys(page, parseKeyScript(kRecordedSet));
        await waitForEnd(page);
        const native = headlessRun(kRecordedSet, {args: recordingArgs(kRunArgs), record: 'record.jsonl'});
        const stored = await storedRecord(page, 'learner');
        assert.ok(stored.startsWith(torn + '\n'), 'the torn line ends where it was cut, on a line of its own');
        assert.deepEqual(comparableLines(stored.slice(torn.length + 1)), comparableLines(native.record));
        assert.deepEqual((await downloadRecord(page)).bytes, Buffer.from(stored, 'utf8'));
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }

  // A storage that will not keep the record: the drill goes on, every frame
  // as without a record, the page says so once, and the download still gives
  // this run's lines.
  const kRecordRefusals = [
    {name: 'full', refuse: 'QuotaExceededError', note: /storage for this page is full/},
    {name: 'refused', refuse: 'SecurityError', note: /does not let the page store it/},
    // Other learners' records have taken the records' share of the storage.
    {name: 'the records\' share used up', refuse: null, note: /storage for this page is full/},
  ];
  for (const c of kRecordRefusals) {
    test(`a record the storage does not keep (${c.name}): the drill goes on`, async () => {
      const context = await browser.newContext();
      try {
        await context.addInitScript(([config, how]) => {
          if (sessionStorage.getItem('qwizard-test-seeded')) return;
          sessionStorage.setItem('qwizard-test-seeded', '1');
          localStorage.setItem('QWIZARD.CFG', config);
          if (how === null) {
            for (let n = 1; n <= 30; ++n) localStorage.setItem('qwizard-other.jsonl.' + n, '{}\n');
            return;
          }
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function(key, value) {
            if (String(key).startsWith('qwizard-')) throw new DOMException('refused', how);
            return setItem.call(this, key, value);
          };
        }, [kMono, c.refuse]);
        const page = await newRunPage(context);
        await page.goto(site.url + kRunQuery);
        await playKeys(page, parseKeyScript(kRecordedSetStored));
        await waitForEnd(page);
        const native = headlessRun(kRecordedSetStored,
            {args: recordingArgs(kRunArgs), config: kMono, record: 'record.jsonl'});
        assertSameFrames(await eventsOf(page), native.shots, c.name);
        const note = await page.locator('#record-note').textContent();
        assert.match(note, c.note);
        assert.equal(note.split('could not be kept').length, 2, 'said once');
        assert.equal(await storedRecord(page, 'learner'), '');
        const download = await downloadRecord(page);
        assert.deepEqual(comparableLines(download.bytes.toString('utf8')), comparableLines(native.record));
        assert.equal(await page.evaluate(() => localStorage.getItem('QWIZARD.CFG')), kMono);
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// A site whose folder holds lrs.json sends the record's statements to the
// store it names (Learning Locker's statements service, on another port,
// behind a proxy that can fail): each once, across a reload and a closed tab.
describe('a Learning Record Store named by the site', () => {
  const activities = 'https://page.example/xapi';
  let store;
  let proxy;
  let lrsSite;

  before(async () => {
    store = await startStore();
    proxy = await startProxy(store.url);
    lrsSite = await serveSite(siteDir,
        {'lrs.json': JSON.stringify({endpoint: proxy.url, auth: 'teacher:not-a-secret', activities})});
  });

  after(async () => {
    if (lrsSite) await lrsSite.close();
    if (proxy) await proxy.close();
    if (store) await store.stop();
  });

  // The record's lines in storage, by run, in the order the runs began.
  async function linesByRun(page, learner) {
    const runs = new Map();
    for (const line of (await storedRecord(page, learner)).split('\n').filter((l) => l !== '')) {
      const run = JSON.parse(line).run;
      if (!runs.has(run)) runs.set(run, []);
      runs.get(run).push(line);
    }
    return runs;
  }

  // Waits until the store holds `count` statements for `run`, at most 20 s.
  async function waitForStatements(run, count) {
    const registration = await mapping.nameUuid(run);
    for (let i = 0; i < 200; ++i) {
      if ((await statementsOf(store, registration)).length >= count) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.fail(`the store holds ${(await statementsOf(store, registration)).length} of ${count} statements of ${run}`);
  }

  test('a whole run: one statement a line of the record, and its start, each the mapping\'s', async () => {
    proxy.mode = 'pass';
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context, {capture: false});
      await page.goto(lrsSite.url + kRunQuery + '&learner=pam');
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      const runs = await linesByRun(page, 'pam');
      assert.equal(runs.size, 1);
      const [[run, lines]] = runs;
      await waitForStatements(run, lines.length + 1);
      await assertRunArrived(store, lines, mapping.settingsOf({activities}), 'the page');
      // The queue is empty once the store has it all.
      await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('qwizard-lrs.')));
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test('across a reload and a closed tab, with the store failing: every statement arrives once', async () => {
    proxy.mode = {status: 503};
    const context = await browser.newContext();
    try {
      const first = await newRunPage(context, {capture: false});
      await first.goto(lrsSite.url + kRunQuery + '&learner=quinn');
      await playKeys(first, parseKeyScript('1n{Enter}15{Backspace}2{Enter}29{Enter}'));
      await waitForWaits(first, 5);
      await first.reload();  // a run cut short, and a new one
      await playKeys(first, parseKeyScript('n{Enter}5{Enter}'));
      await waitForEnd(first);
      // Each run's statements queued, none taken by the failing store.
      const runs = await linesByRun(first, 'quinn');
      assert.equal(runs.size, 2);
      const queued = await first.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('qwizard-lrs.')));
      assert.equal(queued.length, [...runs.values()].reduce((n, lines) => n + lines.length + 1, 0));
      await first.close();  // the tab closed with them unsent

      proxy.mode = 'pass';
      const second = await newRunPage(context, {capture: false});
      await second.goto(lrsSite.url + kRunQuery + '&learner=quinn');
      await waitForWaits(second, 0);
      for (const [run, lines] of runs) {
        await waitForStatements(run, lines.length + 1);
        await assertRunArrived(store, lines, mapping.settingsOf({activities}), run);
      }
      assert.deepEqual(second.errors, []);
    } finally {
      await context.close();
    }
  });

  test('a site without lrs.json sends nothing and queues nothing', async () => {
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context, {capture: false});
      const posts = proxy.posts;
      await page.goto(site.url + kRunQuery);
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('qwizard-lrs'))), []);
      assert.equal(proxy.posts, posts);
      assert.ok(site.requests.includes('/lrs.json'), 'one quiet look for it');
    } finally {
      await context.close();
    }
  });
});
