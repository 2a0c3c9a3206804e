// The Learning Record Store's side of the page (record.js calls
// Module.qwizardLrs): a site whose folder holds lrs.json,
//   {"endpoint": "https://lrs.example/xapi/", "auth": "Basic ...",
//    "homePage": "https://school.example", "activities": "https://school.example/xapi"}
// (auth: the value of the Authorization header, or user:password;
// homePage and activities may be left out), has each line of the learning
// record sent to that store as an xAPI statement, the same statement as the
// native program's (src/lrs/Statements.cpp; doc/RECORD.md). A site without
// lrs.json sends nothing and keeps nothing more: one quiet look for the file
// at load, and no more.
//
// The statements are queued in the browser's storage beside the record, one
// key each ("qwizard-lrs.<id>"), and sent from there with fetch, by one tab
// at a time (a Web Lock), every request with keepalive so that it gets there
// even when the tab is closed; a statement is removed from the queue once
// the store has it. What a closed tab or a reload leaves is sent at the next
// load; the store takes a statement it holds already (the same id) as the
// same one.
// Built into qwizard.js after record.js; node loads the mapping alone
// (module.exports), for the tests. (The browser build's minifier drops
// constants used only as computed keys and mangles destructuring in for-of:
// neither is used here.)

(function () {
  'use strict';

  // --- The statements: the same as src/lrs/Statements.cpp makes. ---

  const kDefaultHomePage = 'https://qwizard.example';
  const kDefaultActivities = 'https://qwizard.example/xapi';
  const kRecordExtension = 'https://qwizard.example/xapi/extensions/record';
  const kRowsExtension = 'https://qwizard.example/xapi/extensions/rows';
  const kLineExtension = 'https://qwizard.example/xapi/extensions/line';
  const kNamespace = '9f7205a3-4069-40fe-b304-400a78d5cf6e';
  const kVerbs = 'http://adlnet.gov/expapi/verbs/';
  const kActivityTypes = 'http://adlnet.gov/expapi/activities/';
  const kSymbols = {addition: '+', subtraction: '-', multiplication: 'x', division: '/'};

  // A name-based UUID (version 5, SHA-1) of `name` in qwizard's namespace.
  async function nameUuid(name) {
    const space = kNamespace.replace(/-/g, '').match(/../g).map((h) => parseInt(h, 16));
    const bytes = new TextEncoder().encode(name);
    const input = new Uint8Array(16 + bytes.length);
    input.set(space, 0);
    input.set(bytes, 16);
    const hash = new Uint8Array(await globalThis.crypto.subtle.digest('SHA-1', input)).slice(0, 16);
    hash[6] = (hash[6] & 0x0f) | 0x50;
    hash[8] = (hash[8] & 0x3f) | 0x80;
    const hex = Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
    return hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' +
        hex.slice(20);
  }

  function verb(name) {
    return {id: kVerbs + name, display: {en: name}};
  }

  function actor(learner, settings) {
    return {objectType: 'Agent', name: learner, account: {homePage: settings.homePage, name: learner}};
  }

  function activity(id, type, name) {
    return {objectType: 'Activity', id: id, definition: {type: kActivityTypes + type, name: {en: name}}};
  }

  function drill(settings) {
    return activity(settings.activities, 'course', 'qwizard');
  }

  // Milliseconds as an ISO 8601 duration to the hundredth of a second.
  function duration(ms) {
    const hundredths = Math.trunc(ms / 10);
    const hours = Math.trunc(hundredths / 360000);
    const minutes = Math.trunc(hundredths / 6000) % 60;
    const seconds = Math.trunc(hundredths / 100) % 60;
    const fraction = hundredths % 100;
    let text = 'PT';
    if (hours > 0) text += hours + 'H';
    if (hours > 0 || minutes > 0) text += minutes + 'M';
    text += seconds;
    if (fraction > 0) text += fraction % 10 === 0 ? '.' + fraction / 10 : (fraction < 10 ? '.0' : '.') + fraction;
    return text + 'S';
  }

  async function context(run, settings) {
    return {
      registration: await nameUuid(run),
      platform: 'qwizard',
      contextActivities: {grouping: [{objectType: 'Activity', id: settings.activities}]},
    };
  }

  const isText = (o, field) => typeof o[field] === 'string';
  const isNumber = (o, field) => typeof o[field] === 'number';
  const isWhole = (o, field) => Number.isInteger(o[field]);

  // The statement of the record line `text`, the `number`-th of its run, as
  // JSON text; null when the line is not a record line.
  async function statementOfLine(text, number, settings) {
    let line;
    try {
      line = JSON.parse(text);
    } catch (e) {
      return null;
    }
    if (line === null || typeof line !== 'object' || Array.isArray(line)) return null;
    if (!isText(line, 'type') || !isText(line, 'learner') || !isText(line, 'time') || !isText(line, 'run')) return null;
    const type = line.type;
    const operation = line.operation;
    const s = {id: await nameUuid(line.run + '\n' + text), actor: actor(line.learner, settings)};
    if ((type === 'try' || type === 'set') && !(typeof operation === 'string' && kSymbols[operation])) return null;
    if (type === 'try') {
      if (!isNumber(line, 'a') || !isNumber(line, 'b') || !isNumber(line, 'expected') ||
          typeof line.correct !== 'boolean') {
        return null;
      }
      const a = JSON.stringify(line.a);
      const b = JSON.stringify(line.b);
      s.verb = verb('answered');
      const object = activity(settings.activities + '/problems/' + operation + '/' + a + '/' + b, 'cmi.interaction',
          a + ' ' + kSymbols[operation] + ' ' + b);
      object.definition.interactionType = 'numeric';
      object.definition.correctResponsesPattern = [JSON.stringify(line.expected)];
      s.object = object;
      const result = {success: line.correct};
      if (isText(line, 'text')) {
        result.response = line.text;
      } else if (isNumber(line, 'answer')) {
        result.response = JSON.stringify(line.answer);
      }
      if (isNumber(line, 'ms') && line.ms >= 0) result.duration = duration(line.ms);
      if ('rows' in line) {
        result.extensions = {};
        result.extensions[kRowsExtension] = line.rows;
      }
      s.result = result;
    } else if (type === 'set') {
      s.verb = verb('completed');
      s.object = activity(settings.activities + '/sets/' + operation, 'assessment', operation + ' problems');
      const result = {completion: true};
      const o = line.outcomes;
      if (isWhole(line, 'count') && o !== null && typeof o === 'object' && isWhole(o, 'first') &&
          isWhole(o, 'second') && isWhole(o, 'third')) {
        const right = o.first + o.second + o.third;
        if (line.count > 0 && right >= 0 && right <= line.count) result.score = {raw: right, min: 0, max: line.count};
      }
      s.result = result;
    } else if (type === 'run') {
      s.verb = verb('terminated');
      s.object = drill(settings);
    } else {
      return null;
    }
    const c = await context(line.run, settings);
    if (type === 'try') c.contextActivities.parent = [{objectType: 'Activity', id: settings.activities + '/sets/' + operation}];
    c.extensions = {};
    c.extensions[kRecordExtension] = line;
    c.extensions[kLineExtension] = number;
    s.context = c;
    s.timestamp = line.time;
    return JSON.stringify(s);
  }

  // The statement that a run has started.
  async function runStartStatement(learner, run, time, settings) {
    const c = await context(run, settings);
    c.extensions = {};
    c.extensions[kLineExtension] = 0;
    return JSON.stringify({
      id: await nameUuid(run + '\ninitialized'),
      actor: actor(learner, settings),
      verb: verb('initialized'),
      object: drill(settings),
      context: c,
      timestamp: time,
    });
  }

  function settingsOf(site) {
    const activities = typeof site.activities === 'string' ? site.activities.replace(/\/+$/, '') : kDefaultActivities;
    return {homePage: typeof site.homePage === 'string' ? site.homePage : kDefaultHomePage, activities: activities};
  }

  const statements = {statementOfLine, runStartStatement, settingsOf, nameUuid};
  if (typeof module === 'object' && module.exports) {
    module.exports = statements;
    return;
  }

  // --- The page: the queue in storage and its sending. ---

  const kPrefix = 'qwizard-lrs.';
  // The statements of a request under way, and until when it may be: a
  // request sent with keepalive outlives its page, so that a page loaded
  // after it leaves them to it that long, and the store never gets the same
  // statement twice at once.
  const kInFlight = 'qwizard-lrs-in-flight';
  const kRequestMs = 15000;
  // The queue stays under about a million characters, so that it never takes
  // the room that the record and the configuration file need.
  const kMostQueued = 1000000;
  // A request sent with keepalive carries at most 64 KiB, and every request
  // is sent so, so that it gets there even when the tab is closed.
  const kRequestBytes = 60000;

  let site = null;       // lrs.json's settings; null until it is read, false when there is none
  const waiting = [];    // what came before lrs.json was read
  let mapped = Promise.resolve();  // the statements are queued in the order the lines came
  let lineNumber = 0;
  const unqueued = new Map();  // statements the storage could not keep, by id
  let retryAt = 0;
  let backoff = 0;
  let timer = null;
  let sending = false;

  function storage() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  function read(key) {
    try {
      return storage().getItem(key);
    } catch (e) {
      return null;
    }
  }

  function write(key, value) {
    try {
      if (value === null) storage().removeItem(key);
      else storage().setItem(key, value);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The queued statements by id: those in storage, and those it could not keep.
  function queued() {
    const all = new Map(unqueued);
    const store = storage();
    if (store === null) return all;
    try {
      for (let i = 0; i < store.length; ++i) {
        const key = store.key(i);
        if (key !== null && key.startsWith(kPrefix)) all.set(key.slice(kPrefix.length), store.getItem(key));
      }
    } catch (e) {
      // What cannot be read is not sent.
    }
    return all;
  }

  function enqueue(statement) {
    const id = JSON.parse(statement).id;
    let length = statement.length;
    for (const text of queued().values()) length += text.length;
    if (length > kMostQueued || !write(kPrefix + id, statement)) unqueued.set(id, statement);
  }

  function unqueue(id) {
    unqueued.delete(id);
    write(kPrefix + id, null);  // or sent again later: the store keeps one
  }

  // The ids that an earlier page's request may still be carrying.
  function inFlight() {
    try {
      const marked = JSON.parse(read(kInFlight));
      if (marked && marked.until > Date.now() && Array.isArray(marked.ids)) return new Set(marked.ids);
    } catch (e) {
      // none
    }
    return new Set();
  }

  function authorization() {
    const auth = site.auth;
    if (typeof auth !== 'string' || auth === '') return null;
    if (/^(Basic|Bearer) /.test(auth)) return auth;
    return 'Basic ' + btoa(String.fromCharCode(...new TextEncoder().encode(auth)));
  }

  async function post(entries) {
    const headers = {'Content-Type': 'application/json', 'X-Experience-API-Version': '1.0.3'};
    const auth = authorization();
    if (auth !== null) headers['Authorization'] = auth;
    write(kInFlight, JSON.stringify({until: Date.now() + kRequestMs, ids: entries.map((e) => e[0])}));
    try {
      return await fetch(site.endpoint + 'statements', {
        method: 'POST',
        headers,
        body: '[' + entries.map((e) => e[1]).join(',') + ']',
        keepalive: true,
        credentials: 'omit',
        signal: AbortSignal.timeout(kRequestMs),
      });
    } finally {
      write(kInFlight, null);
    }
  }

  // What the store answers, as the native sender reads it (src/lrs/LrsSender.h):
  // true when the statements are done with (taken, or refused alone and
  // dropped with a warning), false when the request failed and they are to
  // be sent again.
  async function sendRange(entries) {
    let answer;
    try {
      answer = await post(entries);
    } catch (e) {
      return false;
    }
    const status = answer.status;
    const requestAtFault = [401, 403, 404, 405, 407, 408, 429].includes(status) || status < 400 || status >= 500;
    if (status >= 200 && status < 300) {
      // taken
    } else if (requestAtFault) {
      return false;
    } else if (entries.length > 1) {
      const middle = Math.floor(entries.length / 2);
      return await sendRange(entries.slice(0, middle)) && await sendRange(entries.slice(middle));
    } else if (status !== 409) {
      console.warn('qwizard: the Learning Record Store refused a statement (' + status + '): ' +
                   (await answer.text()).slice(0, 200));
    }
    for (const entry of entries) unqueue(entry[0]);
    return true;
  }

  // The next request's statements: as many as fit in one.
  function nextBatch() {
    const skipped = inFlight();
    const batch = [];
    let bytes = 2;
    for (const entry of queued()) {
      if (skipped.has(entry[0])) continue;
      if (batch.length > 0 && bytes + entry[1].length + 1 > kRequestBytes) break;
      batch.push(entry);
      bytes += entry[1].length + 1;
    }
    return {batch, skipped: skipped.size > 0};
  }

  function schedule(delay) {
    if (timer !== null) return;
    timer = setTimeout(function () {
      timer = null;
      send();
    }, delay);
  }

  // Sends what is queued, one tab at a time; after a failure, again after a
  // wait that doubles up to a minute.
  function send() {
    if (!site || sending) return;
    if (Date.now() < retryAt) {
      schedule(retryAt - Date.now());
      return;
    }
    sending = true;
    navigator.locks.request('qwizard-lrs', {ifAvailable: true}, async function (lock) {
      if (lock === null) {
        schedule(1000);  // another tab sends, and takes this tab's statements too
        return;
      }
      for (;;) {
        const next = nextBatch();
        if (next.batch.length === 0) {
          if (next.skipped) schedule(kRequestMs);
          backoff = 0;
          return;
        }
        if (!await sendRange(next.batch)) {
          backoff = Math.min(backoff === 0 ? 1000 : backoff * 2, 60000);
          retryAt = Date.now() + backoff;
          schedule(backoff);
          return;
        }
      }
    }).catch(function () {}).finally(function () {
      sending = false;
    });
  }

  function take(job) {
    if (site === false) return;
    if (site === null) {
      waiting.push(job);
      return;
    }
    mapped = mapped.then(job).then(function (statement) {
      if (statement !== null) enqueue(statement);
      send();
    }).catch(function () {});
  }

  function usable(text) {
    if (!text || typeof text.endpoint !== 'string' || !/^https?:\/\/[^/?#]/.test(text.endpoint)) return false;
    // The ids are made with the browser's SHA-1, and one tab sends at a time:
    // both need a secure page (https, or this machine).
    if (!globalThis.crypto || !globalThis.crypto.subtle || !navigator.locks) {
      console.warn('qwizard: lrs.json is there, but the page is not served over https: nothing is sent');
      return false;
    }
    return true;
  }

  fetch('lrs.json', {cache: 'no-store', credentials: 'same-origin'}).then(function (answer) {
    return answer.ok ? answer.json() : null;
  }).catch(function () {
    return null;
  }).then(function (text) {
    if (!usable(text)) {
      site = false;
      waiting.length = 0;
      return;
    }
    site = Object.assign(settingsOf(text), {
      endpoint: text.endpoint.endsWith('/') ? text.endpoint : text.endpoint + '/',
      auth: text.auth,
    });
    for (const job of waiting.splice(0)) take(job);
    send();  // and what earlier pages left
  });

  // The run's end, and the page hidden: what is queued goes now, without
  // waiting out a backoff.
  function sendNow() {
    retryAt = 0;
    mapped.then(send);
  }
  document.addEventListener('qwizard:end', sendNow);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') sendNow();
  });

  Module['qwizardLrs'] = {
    // A run of `learner` has started, its id `run`: its "initialized".
    start: function (learner, run) {
      lineNumber = 0;
      const time = new Date().toISOString();
      take(function () {
        return runStartStatement(learner, run, time, site);
      });
    },
    // One line of the record, as the record keeps it.
    line: function (text) {
      const number = ++lineNumber;
      take(function () {
        return statementOfLine(text, number, site);
      });
    },
  };
})();
