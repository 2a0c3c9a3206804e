// The page's side of the web presenter (WebPresenter.cpp calls
// Module.qwizardPage): the canvas, the cursor over it, the keys from keydown
// and the touch keypad, the scaling, the screen's text for assistive
// technology, the line on how to type a column answer, the beep, the
// messages and the "Start again" button. Built into qwizard.js ahead of the
// program; it runs when index.html loads that script, the page's elements
// already there.
//
// Listeners may follow a run through three events on the document, each with
// the text of the screen in detail.text: "qwizard:wait" (the screen is shown
// and the program waits for a key), "qwizard:pause" (a pause begins) and
// "qwizard:end".

(function () {
  'use strict';

  const kWidth = 640;
  const kHeight = 350;
  const kFourThreeHeight = 480;  // 640x350 shown as on a 4:3 display
  const kCellWidth = 8;
  const kCellHeight = 14;

  const main = document.querySelector('main');
  const stage = document.getElementById('stage');
  const side = document.getElementById('side');
  const frame = document.getElementById('frame');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const cursor = document.getElementById('cursor');
  const messageBox = document.getElementById('message');
  const after = document.getElementById('after');
  const endMessage = document.getElementById('end-message');
  const again = document.getElementById('again');
  const keypad = document.getElementById('keypad');
  const recordNote = document.getElementById('record-note');
  const turnNote = document.getElementById('turn-note');
  const reading = document.getElementById('reading');
  const screenText = document.getElementById('screen-text');
  const howToAnswer = document.getElementById('how-to-answer');

  // The address's parameters are the command line: ?seed-time=36000 is
  // --seed-time=36000, a bare ?name is --name. The program checks them.
  function decode(text) {
    try {
      return decodeURIComponent(text.replace(/\+/g, ' '));
    } catch (e) {
      return text;  // a stray % stays as it is
    }
  }
  const args = [];
  for (const part of window.location.search.replace(/^\?/, '').split('&')) {
    if (part === '') continue;
    const eq = part.indexOf('=');
    args.push(eq < 0 ? '--' + decode(part) : '--' + decode(part.slice(0, eq)) + '=' + decode(part.slice(eq + 1)));
  }
  Module['arguments'] = args;

  let shownHeight = kHeight;

  // The room kept around a screen smaller than its picture.
  const kEdge = 4;

  // The height (or width) that `element` takes with its margins; 0 when it
  // is not shown.
  function taken(element, across) {
    const style = getComputedStyle(element);
    if (style.display === 'none') return 0;
    const box = element.getBoundingClientRect();
    return across ? box.width + parseFloat(style.marginLeft) + parseFloat(style.marginRight) :
                    box.height + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
  }

  function fit(width, height) {
    return Math.min(width / kWidth, height / shownHeight);
  }

  // The scale the screen is shown at when `fitted` would fit it: whole steps
  // from 1x up, any factor below.
  function shownScale(fitted) {
    return fitted >= 1 ? Math.floor(fitted) : fitted;
  }

  // Upright on a touch screen, the page says that turning it makes the
  // screen larger, where it does: on its side the keypad goes beside the
  // screen, which then has the long side less the keypad's room.
  function noteTurning(hint) {
    turnNote.hidden = false;
    if (getComputedStyle(turnNote).display === 'none') return;
    const view = document.documentElement;
    const beside = parseFloat(getComputedStyle(view).getPropertyValue('--beside')) || 0;
    const upright = fit(view.clientWidth - 2 * kEdge, view.clientHeight - taken(side, false) - hint);
    const turned = fit(view.clientHeight - beside - 2 * kEdge, view.clientWidth - hint - 2 * kEdge);
    turnNote.hidden = shownScale(turned) <= shownScale(upright);
  }

  // The screen as large as the window holds, beside or above what else is
  // shown (the keypad, the record's note, the note on turning a phone) and
  // above the line on how to answer. From 1x up it scales in whole steps,
  // every pixel the same size, with no room kept around it: 2x in a window
  // of 1280x700. Smaller, it scales by any factor, its pixels kept sharp and
  // its edges on whole device pixels.
  function layout() {
    if (frame.hidden) return;  // a message in place of the run
    const hint = howToAnswer.offsetHeight;
    noteTurning(hint);
    const beside = getComputedStyle(main).flexDirection === 'row';
    let roomWidth = document.documentElement.clientWidth;
    let roomHeight = document.documentElement.clientHeight;
    if (beside) roomWidth -= taken(side, true);
    else roomHeight -= taken(side, false);
    roomHeight -= taken(recordNote, false) + taken(turnNote, false);
    const whole = Math.floor(fit(roomWidth, roomHeight));
    let w;
    let h;
    // The line on how to answer goes over the screen's foot, which is blank
    // while a column answer is typed, when under it the screen would be a
    // step smaller.
    let hintOver = false;
    if (whole >= 1) {
      hintOver = Math.floor(fit(roomWidth, roomHeight - hint)) < whole;
      w = kWidth * whole;
      h = shownHeight * whole;
    } else {
      const pixel = window.devicePixelRatio || 1;
      const scale = Math.max(0.1, fit(roomWidth - 2 * kEdge, roomHeight - hint - 2 * kEdge));
      w = Math.floor(kWidth * scale * pixel) / pixel;
      h = Math.floor(shownHeight * scale * pixel) / pixel;
    }
    const ring = 4;  // the screen's focus ring, both sides
    stage.classList.toggle('ring-inside', roomWidth - w < ring || roomHeight - h - (hintOver ? 0 : hint) < ring);
    stage.classList.toggle('hint-over', hintOver);
    howToAnswer.style.marginTop = hintOver ? -hint + 'px' : '';
    frame.style.width = w + 'px';
    frame.style.height = h + 'px';
    reading.style.width = w + 'px';
  }
  window.addEventListener('resize', layout);

  // The program's side of the page (WebPresenter.cpp) gives its numbers at
  // the start: the size of its key buffers, the bits of the modifiers, the
  // cursor's blink.
  let settings = null;

  // The keys of the page go to the program through two buffers of its own.
  let keyText = 0;
  let codeText = 0;
  function send(key, code, held) {
    if (keyText === 0) return false;
    stringToUTF8(key, keyText, settings.keyTextBytes);
    stringToUTF8(code, codeText, settings.keyTextBytes);
    const bits = settings.modifierBits;
    const modifiers = (held.shift ? bits.shift : 0) | (held.ctrl ? bits.ctrl : 0) | (held.alt ? bits.alt : 0) |
                      (held.altGraph ? bits.altGraph : 0);
    return Module['_qwizard_key_down'](modifiers) !== 0;
  }
  window.addEventListener('keydown', function (e) {
    if (e.isComposing) return;
    const altGraph = e.getModifierState ? e.getModifierState('AltGraph') : false;
    if (send(e.key, e.code, {shift: e.shiftKey, ctrl: e.ctrlKey, alt: e.altKey, altGraph: altGraph})) {
      e.preventDefault();
    }
  });
  for (const button of keypad.querySelectorAll('button')) {
    // On pointerdown, without waiting for the click: a press is a key at once.
    // A click with no press before it comes from assistive technology (or
    // the keyboard): the key then.
    let pressed = false;
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      pressed = true;
      send(button.dataset.key, '', {});
    });
    button.addEventListener('pointercancel', function () {
      pressed = false;  // a gesture took the press: no click comes
    });
    button.addEventListener('click', function () {
      if (!pressed) send(button.dataset.key, '', {});
      pressed = false;
    });
  }
  again.addEventListener('click', function () {
    window.location.reload();
  });

  let image = null;
  let wake = null;

  // ---- The screen as text, for assistive technology ----
  //
  // A polite live region holds the screen's rows as the text snapshots have
  // them, without their trailing blanks and without the empty rows. A new
  // screen (cleared, or set to a mode) replaces them all and is read whole;
  // otherwise only the rows that changed are replaced, so a typed digit is
  // read as its row (a column answer as the number it shows), and a row
  // that scrolled keeps its element and is not read again. The line-drawing
  // characters of frames and tables are hidden from the reading.
  let shownRows = [];
  const kLineDrawing = /[\u2500-\u259f]+/g;

  function screenRows(text) {
    const rows = [];
    for (const line of text.split('\n')) {
      const row = line.replace(/ +$/, '');
      if (row !== '') rows.push(row);
    }
    return rows;
  }

  function rowElement(text) {
    const row = document.createElement('div');
    let at = 0;
    for (const drawn of text.matchAll(kLineDrawing)) {
      row.append(text.slice(at, drawn.index));
      const hidden = document.createElement('span');
      hidden.setAttribute('aria-hidden', 'true');
      hidden.textContent = drawn[0];
      row.append(hidden);
      at = drawn.index + drawn[0].length;
    }
    row.append(text.slice(at));
    return row;
  }

  function showScreenText(text, newScreen) {
    const rows = screenRows(text);
    if (newScreen) {
      screenText.replaceChildren(...rows.map(rowElement));
      shownRows = rows;
      return;
    }
    // The rows kept are the longest common run of rows in order of the old
    // and the new; longest[i][j] is its length from old row i and new row j.
    const n = shownRows.length;
    const m = rows.length;
    const longest = [];
    for (let i = 0; i <= n; ++i) longest.push(new Array(m + 1).fill(0));
    for (let i = n - 1; i >= 0; --i) {
      for (let j = m - 1; j >= 0; --j) {
        longest[i][j] = shownRows[i] === rows[j] ? longest[i + 1][j + 1] + 1 :
                                                   Math.max(longest[i + 1][j], longest[i][j + 1]);
      }
    }
    const elements = Array.from(screenText.children);
    let i = 0;
    let j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && shownRows[i] === rows[j]) {
        ++i;
        ++j;
      } else if (j < m && (i === n || longest[i][j + 1] >= longest[i + 1][j])) {
        screenText.insertBefore(rowElement(rows[j]), i < n ? elements[i] : null);
        ++j;
      } else {
        elements[i].remove();
        ++i;
      }
    }
    shownRows = rows;
  }

  // ---- The line on how to type a column answer ----
  //
  // The program says which row of a column answer it reads (Presenter::
  // ColumnEntry); the line shows from the next time the screen is shown, so
  // that the reading has the problem first and then the line.
  const kHowToAnswer = {
    answer: 'Type the answer from the right: ones first, then tens.',
    ones: 'First row, from the right: the top number times the ones digit.',
    tens: 'Tens row, from the right, without the zero at its end.',
    total: 'Total, from the right: the two rows added up.',
  };
  let columnRow = '';

  function showHowToAnswer() {
    const text = kHowToAnswer[columnRow] || '';
    if (howToAnswer.textContent !== text) howToAnswer.textContent = text;
  }

  // ---- The beep ----
  //
  // The program's tone (BeepTone.h) on Web Audio: a context made for the
  // tone and closed when it ends, so that nothing holds the sound while the
  // drill is silent; a beep while one sounds starts it again. A page without
  // sound refuses the character silently.
  let beepContext = null;
  let beepTone = null;

  function beep() {
    try {
      if (beepContext === null) beepContext = new AudioContext();
      const context = beepContext;
      if (context.state === 'suspended') context.resume();
      if (beepTone !== null) {
        beepTone.onended = null;
        beepTone.stop();
      }
      const tone = context.createOscillator();
      const gain = context.createGain();
      tone.type = 'square';
      tone.frequency.value = settings.beep.hz;
      gain.gain.value = settings.beep.volume;
      tone.connect(gain).connect(context.destination);
      tone.onended = function () {
        if (beepTone !== tone) return;
        beepTone = null;
        beepContext = null;
        context.close();
      };
      beepTone = tone;
      tone.start();
      tone.stop(context.currentTime + settings.beep.ms / 1000);
    } catch (e) {
      beepTone = null;
    }
  }

  function showMessage(text) {
    frame.hidden = true;
    reading.hidden = true;
    turnNote.hidden = true;
    keypad.hidden = true;
    messageBox.textContent = text;
    messageBox.hidden = false;
  }

  Module['qwizardPage'] = {
    layout: layout,
    start: function (given) {
      settings = given;
      shownHeight = settings.fourThree ? kFourThreeHeight : kHeight;
      // On for the half-period, off for as long (index.html's qw-blink).
      cursor.style.animationDuration = 2 * settings.cursorBlinkHalfMs + 'ms';
      keyText = Module['_qwizard_key_text']();
      codeText = Module['_qwizard_code_text']();
      layout();
      // The keys reach the program wherever the focus is; it starts on the
      // screen, which says so to assistive technology.
      frame.focus({preventScroll: true});
    },
    // Uploads an area of the picture, `rgba` being the whole 640x350 in the
    // program's memory (the view is made again if that memory has grown).
    put: function (rgba, x, y, w, h) {
      if (image === null || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, kWidth * kHeight * 4), kWidth, kHeight);
      }
      context.putImageData(image, 0, 0, x, y, w, h);
    },
    cursor: function (shown, row, col, rgb) {
      cursor.hidden = !shown;
      if (!shown) return;
      cursor.style.left = ((col - 1) * kCellWidth * 100) / kWidth + '%';
      cursor.style.top = ((row - 1) * kCellHeight + kCellHeight - 2) * 100 / kHeight + '%';
      cursor.style.background = '#' + rgb.toString(16).padStart(6, '0');
      // Shown at once, with the echo: the blink starts again.
      for (const animation of cursor.getAnimations()) animation.currentTime = 0;
    },
    announce: function (what, text, newScreen) {
      showScreenText(text, newScreen);
      showHowToAnswer();
      document.dispatchEvent(new CustomEvent('qwizard:' + what, {detail: {text: text}}));
    },
    columnRow: function (row) {
      columnRow = row;
    },
    nextKey: function () {
      return new Promise(function (resolve) {
        wake = resolve;
      });
    },
    wake: function () {
      if (wake === null) return;
      const resolve = wake;
      wake = null;
      resolve();
    },
    beep: beep,
    message: showMessage,
    ended: function (text) {
      keyText = 0;
      cursor.hidden = true;
      keypad.hidden = true;
      columnRow = '';
      showHowToAnswer();
      endMessage.textContent = text;
      endMessage.hidden = text === '';
      // The keypad's place; the screen keeps its size.
      after.hidden = false;
    },
  };

  Module['onAbort'] = function (what) {
    showMessage('qwizard stopped: ' + what);
  };
})();
