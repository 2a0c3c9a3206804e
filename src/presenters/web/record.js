// The learning record's side of the page (BrowserRecord.cpp calls
// Module.qwizardRecord): the record of one learner kept in the browser's
// storage line by line, the note when it cannot be kept, and the "Download
// the record" and "Clear the record" buttons shown at the end of a run.
// Built into qwizard.js after page.js.
//
// The record is the same JSON Lines as the native program's --record file,
// named as its download is, qwizard-<learner>.jsonl. localStorage keeps it in
// parts, "qwizard-<learner>.jsonl.1", ".2", ..., each of whole lines and of
// at most kPartLength characters: a line is kept by one setItem of the last
// part, never by rewriting the whole record (which, at a record's full size,
// costs more than a frame). setItem replaces a value whole or not at all, so
// every line kept is whole.

(function () {
  'use strict';

  const kPartLength = 65536;
  // The records of all learners together stay under 30 parts (about 2 million
  // characters) so that they never take the room that the configuration file
  // needs: browsers give a site about 5 million characters in all.
  const kMostParts = 30;
  const kPartKey = /^qwizard-.*\.jsonl\.(\d+)$/;

  const note = document.getElementById('record-note');
  const buttons = document.getElementById('record');
  const download = document.getElementById('download');
  const clear = document.getElementById('clear-record');

  let learner = null;
  let prefix = '';
  let lastPart = 0;     // the number of this learner's last part; 0: not yet looked for
  let partsInAll = 0;   // the parts of every learner's record
  let keeping = true;   // false after a line could not be kept
  const unkept = [];    // this run's lines from the first that could not be kept
  let lastUrl = null;

  // This learner's part numbers, in order, and the parts of all records.
  function findParts(storage) {
    const mine = [];
    let all = 0;
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key === null || !kPartKey.test(key)) continue;
      ++all;
      const number = key.slice(prefix.length);
      if (key.startsWith(prefix) && /^\d+$/.test(number)) mine.push(Number(number));
    }
    mine.sort(function (a, b) { return a - b; });
    return {mine: mine, all: all};
  }

  // The record kept in storage, or '' when the storage gives none.
  function storedText() {
    try {
      const storage = window.localStorage;
      let text = '';
      for (const n of findParts(storage).mine) text += storage.getItem(prefix + n) || '';
      return text;
    } catch (e) {
      return '';
    }
  }

  function tell(text) {
    note.textContent = text;
    note.hidden = false;
    // The note takes room under the screen, which shrinks to keep it in view.
    if (Module['qwizardPage'] && Module['qwizardPage'].layout) Module['qwizardPage'].layout();
  }

  // Whether `text` ends inside a line: a torn line, left by a page that was
  // closed while it wrote (or written by hand), which the next line must
  // not run on from.
  function endsInsideLine(text) {
    return text !== null && text !== '' && !text.endsWith('\n');
  }

  // 0 kept; 1 the storage (or the record's share of it) is full; 2 the
  // browser refuses it. The line goes to a Learning Record Store too, when
  // the site names one (lrs.js), kept or not.
  function append(line) {
    if (Module['qwizardLrs']) Module['qwizardLrs'].line(line);
    let text = line + '\n';
    if (!keeping) {
      unkept.push(text);
      return 1;
    }
    try {
      const storage = window.localStorage;
      if (lastPart === 0) {
        const parts = findParts(storage);
        partsInAll = parts.all;
        lastPart = parts.mine.length > 0 ? parts.mine[parts.mine.length - 1] : 0;
      }
      // A page of the same learner open in another tab may have begun a part.
      while (lastPart > 0 && storage.getItem(prefix + (lastPart + 1)) !== null) ++lastPart;
      const old = lastPart > 0 ? storage.getItem(prefix + lastPart) : null;
      // A line end first, as the native record does, so that the torn line
      // stays a line of its own and this one is whole, in this part or the
      // next.
      if (endsInsideLine(old)) text = '\n' + text;
      if (old !== null && (old === '' || old.length + text.length <= kPartLength)) {
        storage.setItem(prefix + lastPart, old + text);
      } else {
        if (partsInAll >= kMostParts) throw new DOMException('the record is full', 'QuotaExceededError');
        storage.setItem(prefix + (lastPart + 1), text);
        ++lastPart;
        ++partsInAll;
      }
      return 0;
    } catch (e) {
      const full = e && e.name === 'QuotaExceededError';
      keeping = false;
      unkept.push(line + '\n');
      tell(full ?
        'The learning record could not be kept: the browser\'s storage for this page is full. ' +
        'Download the record at the end of the run, then clear it.' :
        'The learning record could not be kept: this browser does not let the page store it. ' +
        'This run\'s lines can still be downloaded at the end of the run.');
      return full ? 1 : 2;
    }
  }

  // The record as a file: what storage keeps, then this run's lines that it
  // could not keep.
  function fileText() {
    const stored = storedText();
    return stored + (unkept.length > 0 && endsInsideLine(stored) ? '\n' : '') + unkept.join('');
  }

  // A file name from the learner's name: letters and digits of any script
  // kept, anything a file system might refuse made a "_".
  function fileName() {
    const safe = learner.replace(/[^\p{L}\p{N}_.-]/gu, '_').replace(/^\.+/, '_');
    return 'qwizard-' + safe + '.jsonl';
  }

  download.addEventListener('click', function () {
    const blob = new Blob([fileText()], {type: 'application/jsonl'});
    if (lastUrl !== null) URL.revokeObjectURL(lastUrl);
    lastUrl = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = lastUrl;
    link.download = fileName();
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
  });

  clear.addEventListener('click', function () {
    if (!window.confirm('Clear the learning record of ' + learner + ' kept in this browser? ' +
                        'Download it first: a cleared record cannot be brought back.')) {
      return;
    }
    try {
      const storage = window.localStorage;
      for (const n of findParts(storage).mine) storage.removeItem(prefix + n);
    } catch (e) {
      // Nothing kept, nothing to clear.
    }
    unkept.length = 0;
    lastPart = 0;
    download.disabled = true;
    clear.disabled = true;
    tell('The learning record of ' + learner + ' is cleared.');
  });

  Module['qwizardRecord'] = {
    // The record of `name`, in the run `run`; the buttons show at the end
    // of the run.
    open: function (name, run) {
      learner = name;
      prefix = 'qwizard-' + name + '.jsonl.';
      buttons.hidden = false;
      if (Module['qwizardLrs']) Module['qwizardLrs'].start(name, run);
    },
    append: append,
    stored: storedText,
  };
})();
