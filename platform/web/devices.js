"use strict";
// The page on phones and game pads: the menu driven by taps on its lines, game
// pads through the Gamepad API, and the options kept when the page is hidden or
// closed. Everything here goes through the keys' own scan codes and
// characters, as the keyboard's do, so the game never knows.
//
// page: what the page's main script lends: press(scan, ch, by), release(scan),
// scanOfCode, the canvas, run (the run of the program now on the page),
// ended() (the end text is shown) and again() (its "Play again").
function gloz4Devices(page) {
  const { press, release, scanOfCode, canvas } = page;

  // The key a character is typed with, as press() takes it.
  function keyOf(ch) {
    const scan = ch === ' ' ? scanOfCode.Space : ch === '\r' ? scanOfCode.Enter : scanOfCode['Key' + ch.toUpperCase()];
    return { scan, ch: ch.charCodeAt(0) };
  }

  // --- the menu by touch ------------------------------------------------------------
  // A line of the menu by its text: the right half of it types the first key
  // (the next value), the left half the second (the one before).
  const menuLines = [
    { text: 'L - Level:', right: 'l', left: 'L' },
    { text: 'S - Speed:', right: 's', left: 'S' },
    { text: 'V - Video Mode:', right: 'v', left: 'V' },
    { text: 'K - KeyRepeat Delay:', right: 'k', left: 'K' },
    { text: 'D - Default Settings', right: 'D', left: 'D' },
    { text: 'Press SPACE', right: ' ', left: ' ' },
  ];

  function rowText(screen, y) {
    let t = '';
    for (let x = 0; x < screen.cols; ++x) t += String.fromCharCode(screen.cells[(y * 80 + x) * 2]);
    return t.trim();
  }

  // The key of the menu line under a point of the picture, or on a blank row
  // of the one next to it: rows are small under a finger on a phone. Any other
  // text ("Press ESC to exit.") takes no tap.
  function menuLineAt(clientX, clientY) {
    const run = page.run;
    if (!run || run.mode !== 'menu' || !run.screen) return null;
    const r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return null;
    const y = Math.floor(((clientY - r.top) * 25) / r.height);
    const right = clientX >= r.left + r.width / 2;
    for (const dy of [0, -1, 1]) {
      if (y + dy < 0 || y + dy >= 25) continue;
      const t = rowText(run.screen, y + dy);
      const line = menuLines.find((l) => t.startsWith(l.text));
      if (line) return keyOf(right ? line.right : line.left);
      if (dy === 0 && t !== '') return null;
    }
    return null;
  }

  const tapping = new Map(); // touch identifier -> the scan code it holds
  canvas.addEventListener('touchstart', (e) => {
    const run = page.run;
    if (!run || run.mode !== 'menu') return;
    e.preventDefault();
    for (const t of e.changedTouches) {
      const key = menuLineAt(t.clientX, t.clientY);
      if (!key) continue;
      tapping.set(t.identifier, key.scan);
      press(key.scan, key.ch, 'tap');
    }
  }, { passive: false });
  const lift = (e) => {
    for (const t of e.changedTouches) {
      if (!tapping.has(t.identifier)) continue;
      release(tapping.get(t.identifier));
      tapping.delete(t.identifier);
    }
  };
  canvas.addEventListener('touchend', lift);
  canvas.addEventListener('touchcancel', lift);

  // --- game pads ---------------------------------------------------------------------
  // The standard mapping's buttons; the left stick counts as pushed past half
  // way and as let go below a quarter, as the window's controllers do.
  const stickPress = 0.5;
  const stickRelease = 0.25;
  const padButtons = [
    { button: 12, key: 'up' }, { button: 13, key: 'down' }, { button: 14, key: 'left' }, { button: 15, key: 'right' },
    { button: 0, key: 'south' }, { button: 9, key: 'start' }, { button: 8, key: 'back' },
    { button: 4, key: 'a' }, { button: 5, key: 'z' },
  ];
  const padStick = [
    { axis: 0, sign: -1, key: 'left' }, { axis: 0, sign: 1, key: 'right' },
    { axis: 1, sign: -1, key: 'up' }, { axis: 1, sign: 1, key: 'down' },
  ];
  // What each pad control types. Start plays (Space) and, in the menu, starts
  // as Enter does; it keeps the key it went down with until it is let go.
  function padKey(key) {
    switch (key) {
    case 'up': return { scan: scanOfCode.ArrowUp, ch: 0 };
    case 'down': return { scan: scanOfCode.ArrowDown, ch: 0 };
    case 'left': return { scan: scanOfCode.ArrowLeft, ch: 0 };
    case 'right': return { scan: scanOfCode.ArrowRight, ch: 0 };
    case 'south': return keyOf(' ');
    case 'start': return page.run && page.run.mode === 'menu' ? keyOf('\r') : keyOf(' ');
    case 'back': return { scan: scanOfCode.Escape, ch: 27 };
    case 'a': return keyOf('a');
    case 'z': return keyOf('z');
    }
    return null;
  }
  const sticks = new Map(); // pad index -> Set of stick directions held
  const padDown = new Map(); // control key -> the key it went down with
  // Controls held while the page let every key go: they count again only
  // once let go, so that Esc or Start held across a new run does not go on.
  const spent = new Set();
  let polling = false;

  function pollPads() {
    // Only pads the browser knows the layout of, as the window takes only the
    // controllers SDL knows: another pad's buttons could stand for anything.
    const connected = navigator.getGamepads ? Array.from(navigator.getGamepads()).filter((p) => p && p.connected !== false) : [];
    const pads = connected.filter((p) => p.mapping === 'standard');
    const want = new Set();
    for (const pad of pads) {
      for (const b of padButtons) if (pad.buttons[b.button] && pad.buttons[b.button].pressed) want.add(b.key);
      const held = sticks.get(pad.index) || new Set();
      for (const s of padStick) {
        const v = (pad.axes[s.axis] || 0) * s.sign;
        if (held.has(s.key) ? v >= stickRelease : v >= stickPress) held.add(s.key);
        else held.delete(s.key);
      }
      sticks.set(pad.index, held);
      for (const k of held) want.add(k);
    }
    for (const key of spent) if (!want.has(key)) spent.delete(key);
    // The end text's "Play again" with the buttons that play.
    if (page.ended()) {
      for (const key of ['south', 'start']) {
        if (!want.has(key) || spent.has(key)) continue;
        spent.add(key);
        page.again();
      }
    }
    for (const [key, down] of padDown) {
      if (want.has(key)) continue;
      padDown.delete(key);
      // Another control may hold the same key.
      if (![...padDown.values()].some((d) => d.scan === down.scan)) release(down.scan);
    }
    for (const key of want) {
      if (padDown.has(key) || spent.has(key)) continue;
      const down = padKey(key);
      if (!down) continue;
      const already = [...padDown.values()].some((d) => d.scan === down.scan);
      padDown.set(key, down);
      if (!already) press(down.scan, down.ch, 'pad');
    }
    if (connected.length === 0) {
      sticks.clear();
      polling = false;
      return;
    }
    requestAnimationFrame(pollPads);
  }
  function startPolling() {
    if (polling) return;
    polling = true;
    requestAnimationFrame(pollPads);
  }
  // Pads are read once a frame, and only while one is there. But the browser
  // itself polls for pads while a page listens for them, at 1 to 2 % of a
  // core: a page left a minute untouched with no pad stops listening, and the
  // next key, touch, pointer move or return to the page listens again.
  const padQuietMs = 60000;
  let listening = false;
  let lastInput = 0;
  let quietTimer = 0;
  function listen() {
    lastInput = performance.now();
    if (listening) return;
    listening = true;
    window.addEventListener('gamepadconnected', startPolling);
    window.addEventListener('gamepaddisconnected', startPolling);
    quietTimer = setTimeout(quietIfIdle, padQuietMs);
    startPolling();
  }
  function quiet() {
    clearTimeout(quietTimer);
    listening = false;
    window.removeEventListener('gamepadconnected', startPolling);
    window.removeEventListener('gamepaddisconnected', startPolling);
  }
  function quietIfIdle() {
    const idle = performance.now() - lastInput;
    // A pad in use keeps the page listening: it is the player's only input.
    if (polling || idle < padQuietMs) quietTimer = setTimeout(quietIfIdle, polling ? padQuietMs : padQuietMs - idle);
    else quiet();
  }
  for (const type of ['keydown', 'pointerdown', 'pointermove', 'touchstart', 'wheel', 'focus'])
    window.addEventListener(type, listen, { capture: true, passive: true });
  // A page shown again may have had pads plugged in meanwhile.
  document.addEventListener('visibilitychange', () => { if (!document.hidden) listen(); });
  listen();

  // The page let every key go (lost focus, a new run, the end): the pads' and
  // the taps' keys with them.
  function forgetPads() {
    for (const key of padDown.keys()) spent.add(key);
    padDown.clear();
    tapping.clear();
  }

  // --- the options on the way out ----------------------------------------------------
  // Hidden or closed with the menu up: the options as the menu shows them,
  // saved by the menu's own save and stored as a game's start stores them.
  function keepOptions() {
    const run = page.run;
    if (!run || run.left || run.ended || run.mode !== 'menu' || !run.module) return;
    try {
      run.module._webKeepOptions();
      run.keepFiles(run.module.FS);
    } catch (e) { /* the run cannot save: the stored options stay as they were */ }
  }
  window.addEventListener('pagehide', keepOptions);
  document.addEventListener('visibilitychange', () => { if (document.hidden) keepOptions(); });

  return { forgetPads, menuLineAt, keepOptions, padsListening: () => listening, quietPads: quiet };
}
