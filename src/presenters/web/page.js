// The page's side of the web presenter (WebPresenter.cpp calls
// Module.qwizardPage): the canvas, the cursor over it, the keys from keydown
// and the touch keypad, the whole-number scaling, the messages and the
// "Start again" button. Built into qwizard.js ahead of the program; it runs
// when index.html loads that script, the page's elements already there.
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

  // The largest whole-number scale that fits the window (above the keypad
  // and the record's note, when they are shown); a window smaller than the
  // picture (a phone) gets it fitted and smoothed, since dropping whole pixel
  // rows would break the glyphs.
  function below(element) {
    return element.offsetHeight > 0 ? element.offsetHeight + 12 : 0;
  }
  function layout() {
    const room = document.documentElement.clientWidth - 16;
    const height = window.innerHeight - 16 - below(keypad) - below(recordNote);
    const scale = Math.floor(Math.min(room / kWidth, height / shownHeight));
    let w = kWidth * scale;
    let h = shownHeight * scale;
    if (scale < 1) {
      const fit = Math.max(0.1, Math.min(room / kWidth, height / shownHeight));
      w = Math.floor(kWidth * fit);
      h = Math.floor(shownHeight * fit);
    }
    frame.style.width = w + 'px';
    frame.style.height = h + 'px';
    canvas.style.imageRendering = scale < 1 ? 'auto' : '';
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
    button.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      send(button.dataset.key, '', {});
    });
  }
  again.addEventListener('click', function () {
    window.location.reload();
  });

  let image = null;
  let wake = null;
  let audio = null;

  function showMessage(text) {
    frame.hidden = true;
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
    announce: function (what, text) {
      document.dispatchEvent(new CustomEvent('qwizard:' + what, {detail: {text: text}}));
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
    beep: function () {
      try {
        audio = audio || new AudioContext();
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.frequency.value = 800;
        gain.gain.value = 0.1;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.12);
      } catch (e) {
        // A page without sound refuses the character silently.
      }
    },
    message: showMessage,
    ended: function (text) {
      keyText = 0;
      cursor.hidden = true;
      keypad.hidden = true;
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
