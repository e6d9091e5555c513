// The web player's page: loads the module (tutorvane.js, by a script
// element of its own, or from the text a single-file page embeds), fetches
// the movie (movie.udm beside the page, or the address in ?movie=URL) with a
// progress bar, and starts play when the learner presses the start button
// (the browser lets a page make sound only after such a gesture, so the first
// slide's narration is not lost). The picture is fitted to the page through
// the host's view; mouse, touch and keys over it go to the movie, the text
// fields are HTML inputs over the canvas, the sound goes to Web Audio.
//
// ?test=1 is the test mode: the clock moves only through tutorvane.test.step,
// the view is 1:1 at device pixel ratio 1 and no sound reaches a device.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const testMode = params.get('test') === '1';
  const embedded = window.tutorvaneEmbedded || null;
  const hooks = window.tutorvaneHooks || {};
  const scriptURL = document.currentScript && document.currentScript.src ? document.currentScript.src : location.href;

  const canvas = $('movie');
  const ctx = canvas.getContext('2d', { alpha: false, willReadFrequently: testMode });
  const startButton = $('start');
  const statusLine = $('status');
  const progressBar = $('progress');
  const problemBox = $('problem');
  const notesBox = $('notes');
  const viewBox = $('view');
  const frameBox = $('frame');
  const fieldsBox = $('fields');
  const controls = $('controls');
  const bar = $('bar');
  const soundGroup = $('strip-sound');
  if (testMode) document.body.classList.add('tv-test');

  // The player's own keys as the page lists them (F1); the movie's answers
  // always come first.
  const kPageKeys = [
    ['Space', 'pause or continue'],
    ['Left, Right', 'previous or next slide'],
    ['Home', 'first slide'],
    ['F (or F11)', 'fullscreen on or off'],
    ['Esc', 'leave fullscreen, close this list'],
    ['M', 'sound off or on'],
    ['Up, Down', 'louder or softer'],
    ['C', 'control strip on or off (movies without a skin)'],
    ['L', 'list of slides to go to (movies without a skin)'],
    ['F1 or ?', 'this list of keys'],
  ];
  const kShortcutsRule = 'While the movie waits for a key or for typed text, every key is an answer to it.';
  const kBrowserKeys = 'The browser keeps some keys for itself and never gives them to a page: Ctrl+W, Ctrl+T, ' +
    'Ctrl+N (and often F11, Ctrl+Tab, Alt+F4). A movie that waits for one of them cannot be answered in a browser.';
  // The strip's pictures, drawn in the text's colour.
  const svg = (body) => `<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" fill="currentColor">${body}</svg>`;
  const kIcons = {
    previous: svg('<rect x="2" y="3" width="2" height="10"/><path d="M14 3v10L5 8z"/>'),
    next: svg('<rect x="12" y="3" width="2" height="10"/><path d="M2 3v10l9-5z"/>'),
    play: svg('<path d="M4 2v12l10-6z"/>'),
    pause: svg('<rect x="3" y="2" width="3.5" height="12"/><rect x="9.5" y="2" width="3.5" height="12"/>'),
    list: svg('<rect x="2" y="3" width="12" height="2"/><rect x="2" y="7" width="12" height="2"/><rect x="2" y="11" width="12" height="2"/>'),
    sound: svg('<path d="M2 6h3l4-3v10L5 10H2z"/><path d="M11 5.5a3.5 3.5 0 0 1 0 5M12.5 3.5a6 6 0 0 1 0 9" fill="none" stroke="currentColor" stroke-width="1.4"/>'),
    muted: svg('<path d="M2 6h3l4-3v10L5 10H2z"/><path d="M11 6l4 4M15 6l-4 4" fill="none" stroke="currentColor" stroke-width="1.4"/>'),
    fullscreen: svg('<path d="M2 6V2h4M10 2h4v4M14 10v4h-4M6 14H2v-4" fill="none" stroke="currentColor" stroke-width="1.6"/>'),
  };
  for (const [id, icon] of [['previous', 'previous'], ['next', 'next'], ['play', 'pause'], ['list', 'list'],
    ['mute', 'sound'], ['fullscreen', 'fullscreen']]) $(id).innerHTML = kIcons[icon];
  const kVolumeStep = 0.1;
  // Web Audio: the sound is mixed this far ahead of the context's clock, in
  // buffers of this many sample frames. The page's own long tasks (the
  // first slides and the movie's key at start, the slide list's pictures)
  // hold the mixing up: the lead is larger for the first seconds of sound,
  // and grows (up to the most) each time the sound ran dry all the same.
  const kAudioLeadS = 0.1;
  const kAudioStartLeadS = 0.3;
  const kAudioStartS = 3;
  const kAudioLeadStepS = 0.05;
  const kAudioLeadMaxS = 0.4;
  const kAudioChunk = 1024;
  const kRate = 44100;
  // A press on the movie this soon after the start button's click and this
  // near to it is that click's second press (a double click): the movie
  // appears under the pointer between the two.
  const kStartClickGuardMs = 500;
  const kStartClickGuardPx = 8;

  // What the page and its tests can see of the player.
  const tv = {
    ready: false, started: false, problem: '', ended: false, module: null,
    state: () => ({ slide: -1, frame: -1, score: 0, sessionScore: 0, playing: false, paused: false, atEnd: false,
      ticks: 0, ticksDropped: 0 }),
    toPage: (x, y) => {
      const r = canvas.getBoundingClientRect();
      return { x: r.left + (x + 0.5) * view.scale, y: r.top + (y + 0.5) * view.scale };
    },
    results: () => null,
    // The sound output: the context's state and rate, the buffers handed to
    // it, the sample frames mixed (also while the context could not play),
    // the times it ran dry while sound played, and the lead now (seconds).
    sound: () => (audio ? { state: audio.ctx.state, rate: audio.ctx.sampleRate, buffers: audio.buffers,
      frames: audio.frames, gaps: audio.gaps, lead: audio.lead }
      : { state: 'none', rate: 0, buffers: 0, frames: 0, gaps: 0, lead: 0 }),
    fault: '',
  };
  window.tutorvane = tv;

  // Each hook is the page's guest: a fault of one is logged, never stops the movie.
  function callHook(name, ...args) {
    const fn = hooks[name];
    if (typeof fn !== 'function') return undefined;
    try {
      return fn.apply(hooks, args);
    } catch (e) {
      console.error(`tutorvane: the hook ${name} failed:`, e);
      return undefined;
    }
  }

  // A fault of the page's own code or of the module: in #problem before play,
  // among the notes once it goes; said once.
  let faultShown = false;
  function showFault(text) {
    console.error('tutorvane: ' + text);
    if (!tv.fault) tv.fault = text;
    if (faultShown) return;
    faultShown = true;
    if (!tv.started) showProblem(text);
    else addNote(text);
  }
  const faultText = (e) => 'The player met an error: ' + (e && e.message ? e.message : String(e));

  function showProblem(text) {
    tv.problem = text;
    problemBox.textContent = text;
    statusLine.textContent = '';
    progressBar.hidden = true;
    startButton.hidden = true;
    viewBox.hidden = true;
    controls.hidden = true;
    bar.hidden = true;
  }

  const movieURL = embedded ? (embedded.movieName || 'movie.udm') : (params.get('movie') || 'movie.udm');
  // The movie's file in the module is named as the address names it, so
  // that the player's messages name the file the learner knows. It lies in
  // a folder of its own (the module's root holds /tmp, /dev, ...), which is
  // the current folder while it plays, so that the name alone is given.
  const movieName = (() => {
    let last = embedded ? movieURL : (new URL(movieURL, location.href).pathname.split('/').pop() || 'movie.udm');
    try { last = decodeURIComponent(last); } catch (e) { /* kept as it is */ }
    last = last.replace(/[\/\x00-\x1f]/g, '_');
    return last === '.' || last === '..' || !last ? 'movie.udm' : last;
  })();
  const movieAddress = embedded ? movieName : new URL(movieURL, location.href).href;

  // ---- loading ----

  async function fetchMovie() {
    if (embedded) return embedded.movie instanceof Uint8Array ? embedded.movie : new Uint8Array(embedded.movie);
    let response;
    try {
      response = await fetch(movieURL);
    } catch (e) {
      throw new Error('The movie ' + movieURL + ' cannot be fetched: ' + e.message);
    }
    if (!response.ok)
      throw new Error('The movie ' + movieURL + ' cannot be fetched: ' + response.status + ' ' + response.statusText);
    // The length a server gives counts the bytes as sent: with a content
    // encoding those are not the movie's, and the bar cannot say how far.
    const total = Number(response.headers.get('Content-Length')) || 0;
    const known = total > 0 && !response.headers.get('Content-Encoding');
    if (known) progressBar.max = total;
    else progressBar.removeAttribute('value');
    if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      if (known) progressBar.value = Math.min(received, total);
    }
    const movie = new Uint8Array(received);
    let at = 0;
    for (const c of chunks) {
      movie.set(c, at);
      at += c.length;
    }
    return movie;
  }

  // The module's factory: from the embedded text, or tutorvane.js beside
  // this script, loaded by an element of our own.
  async function moduleFactory() {
    if (embedded) return new Function(embedded.module + '\n;return createTutorvane;')();
    if (typeof window.createTutorvane === 'function') return window.createTutorvane;
    await new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = new URL('tutorvane.js', scriptURL).href;
      s.onload = resolve;
      s.onerror = () => reject(new Error('The player (tutorvane.js) cannot be loaded.'));
      document.head.appendChild(s);
    });
    if (typeof window.createTutorvane !== 'function') throw new Error('The player (tutorvane.js) cannot be loaded.');
    return window.createTutorvane;
  }

  // ---- the module's callbacks ----

  let M = null;
  let view = { scale: 1, width: canvas.width, height: canvas.height, dpr: 1 };
  let info = null;
  let left = false;
  let lastAtEnd = false;
  // The movie asked to close: whether it was at its end is what it was
  // before that step (the step stops the player).
  let closeRequested = false;
  const fieldInputs = new Map();
  const kMovieDir = '/movies';

  function addNote(text, link) {
    const line = document.createElement('div');
    line.textContent = text;
    if (link) {
      const a = document.createElement('a');
      a.href = link;
      a.target = '_blank';
      a.rel = 'noopener';
      a.textContent = link;
      line.appendChild(a);
    }
    notesBox.appendChild(line);
  }

  // A note of the player in its form for the learner: a capital and a full stop.
  const sentence = (t) => (t ? t[0].toUpperCase() + t.slice(1) + (/[.!?]$/.test(t) ? '' : '.') : '');

  const moduleCallbacks = {
    onPictureSize(dw, dh, cw, ch) {
      canvas.width = dw;
      canvas.height = dh;
      canvas.style.width = cw + 'px';
      canvas.style.height = ch + 'px';
      frameBox.style.width = cw + 'px';
      frameBox.style.height = ch + 'px';
    },
    onPresent(image, x, y, w, h) {
      ctx.putImageData(image, 0, 0, x, y, w, h);
    },
    onCursor(shape) {
      canvas.style.cursor = shape;
    },
    onCloseRequest() {
      closeRequested = true;
      // After the engine's step that asked.
      setTimeout(() => leave(true), 0);
    },
    // An exception escaped the engine (play has stopped there).
    onFault(text) {
      showFault('The player met an error and stopped: ' + text);
    },
    onBlockedURL(url) {
      addNote('The movie opens a page the browser blocked: ', url);
    },
    onNote(text) {
      addNote(sentence(text));
    },
    onResumeOffer() {
      showOffer();
    },
    onTick() {
      afterTick();
    },
    // The text fields: HTML inputs over the canvas, in the view's client
    // coordinates (CSS pixels from the canvas's corner).
    tvEditCreate(id) {
      const input = document.createElement('input');
      input.type = 'text';
      input.className = 'tv-field';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.setAttribute('aria-label', 'Answer');
      input.addEventListener('input', () => M.ccall('tv_edit_text', null, ['number', 'string'], [id, input.value]));
      input.addEventListener('focus', () => M._tv_edit_focused(id));
      // Keys typed here are the field's, never the player's; Enter hands
      // the text to the movie.
      input.addEventListener('keydown', (e) => {
        e.stopPropagation();
        // Enter that ends an input method's composition is the method's.
        if (e.isComposing || e.keyCode === 229) return;
        if (e.key === 'Enter' || e.keyCode === 13) {
          e.preventDefault();
          M.ccall('tv_edit_text', null, ['number', 'string'], [id, input.value]);
          M._tv_edit_enter(id);
        }
      });
      input.addEventListener('pointerdown', (e) => e.stopPropagation());
      // The field lies over the movie as the window's field inside the
      // window: the pointer leaves the movie only when it leaves both.
      input.addEventListener('pointerleave', (e) => {
        if (e.isPrimary && M && !overMovie(e.relatedTarget)) mouseLeft();
      });
      fieldsBox.appendChild(input);
      fieldInputs.set(id, input);
      placeField(input);
    },
    tvEditRemove(id) {
      const input = fieldInputs.get(id);
      if (!input) return;
      const hadFocus = document.activeElement === input;
      fieldInputs.delete(id);
      input.remove();
      // The keys go back to the movie, not to whatever comes next.
      if (hadFocus) canvas.focus({ preventScroll: true });
    },
    tvEditPlace(id, leftPx, topPx, width, font) {
      const input = fieldInputs.get(id);
      if (!input) return;
      input.dataset.left = leftPx;
      input.dataset.top = topPx;
      input.dataset.width = width;
      input.dataset.font = font;
      placeField(input);
    },
    tvEditText(id, text) {
      const input = fieldInputs.get(id);
      if (input && input.value !== text) input.value = text;
    },
    tvEditFocus(id) {
      const input = fieldInputs.get(id);
      if (input) input.focus({ preventScroll: true });
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
  };
  // The module calls these from inside its steps: an error of one would go
  // up through the module and end the browser's callback that ran the step
  // (the clock's), so it is caught here and said once.
  for (const [name, fn] of Object.entries(moduleCallbacks)) {
    if (name === 'print' || name === 'printErr') continue;
    moduleCallbacks[name] = function (...args) {
      try {
        return fn.apply(this, args);
      } catch (e) {
        showFault(faultText(e));
        return undefined;
      }
    };
  }

  // The window's field is as high as its font makes it at 100% (22 pixels
  // for the 11-pixel form font); it grows with the view.
  function placeField(input) {
    const d = input.dataset;
    if (d.left === undefined) return;
    const font = Number(d.font) || 11;
    input.style.left = d.left + 'px';
    input.style.top = d.top + 'px';
    input.style.width = Math.max(8, Number(d.width)) + 'px';
    input.style.height = Math.round(font * 2.1) + 'px';
    input.style.fontSize = font + 'px';
  }

  // ---- state ----

  // Read after every tick: numbers from the module's memory, no text made.
  const stateNames = ['slide', 'frame', 'score', 'sessionScore', 'playing', 'paused', 'atEnd', 'ticks',
    'ticksDropped', 'visibleSlide', 'slides'];
  const stateFlags = new Set(['playing', 'paused', 'atEnd']);
  function readState() {
    const n = new Int32Array(M.HEAPU8.buffer, M._tv_state_numbers(), stateNames.length);
    const s = {};
    stateNames.forEach((name, i) => { s[name] = stateFlags.has(name) ? n[i] !== 0 : n[i]; });
    return s;
  }

  function state() {
    const s = readState();
    return { slide: s.slide, frame: s.frame, score: s.score, sessionScore: s.sessionScore, playing: s.playing,
      paused: s.paused, atEnd: s.atEnd, ticks: s.ticks, ticksDropped: s.ticksDropped };
  }

  function results() {
    try {
      return JSON.parse(M.ccall('tv_results_json', 'string', [], []));
    } catch (e) {
      return null;
    }
  }

  // Every answer the session recorded since the last look, to the hook.
  function reportAnswers() {
    if (!M._tv_new_answers_count()) return;
    const answers = JSON.parse(M.ccall('tv_new_answers', 'string', [], []));
    if (!answers.length) return;
    const now = readState().sessionScore;
    let later = answers.reduce((sum, a) => sum + a.points, 0);
    for (const a of answers) {
      later -= a.points;
      callHook('onAnswer', { slide: a.slide, handle: a.handle, kind: a.kind, correct: a.correct, points: a.points,
        t: a.t, sessionScore: now - later, scoreMax: info ? info.scoreMax : 0, answer: a.answer });
    }
  }

  let stripShown = '';
  function afterTick() {
    const s = readState();
    if (!left && !closeRequested) lastAtEnd = s.atEnd;
    reportAnswers();
    if (M._tv_take_end()) setTimeout(movieEnded, 0);
    updateStrip(s);
    // The pixel ratio is looked at on every tick too: not every way it
    // changes tells the media query (a browser's emulation of another
    // screen does not).
    if (!testMode && !layoutQueued && pixelRatio() !== view.dpr) queueLayout();
  }

  // ---- the view ----

  function layout() {
    if (!M || !tv.started || left) return;
    const full = document.fullscreenElement === $('player');
    const dpr = testMode ? 1 : pixelRatio();
    view = JSON.parse(M.ccall('tv_layout', 'string', ['number', 'number', 'number', 'number'],
      [Math.floor(viewBox.clientWidth), Math.floor(viewBox.clientHeight), full ? 1 : 0, dpr]));
    if (full && info) viewBox.style.background = '#' + info.background.toString(16).padStart(6, '0');
    else viewBox.style.background = '';
  }
  // The device's pixel ratio as the module takes it.
  const pixelRatio = () => Math.min(8, Math.max(0.25, window.devicePixelRatio || 1));
  let layoutQueued = false;
  function queueLayout() {
    if (layoutQueued) return;
    layoutQueued = true;
    requestAnimationFrame(() => {
      layoutQueued = false;
      layout();
    });
  }

  // ---- sound ----

  let audio = null;  // Web Audio, where the next buffer starts, and the page's counters
  let muted = false;
  let volume = 1;

  function openAudio() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return null;
    let c;
    try {
      c = new AC({ sampleRate: kRate });
    } catch (e) {
      try {
        c = new AC();
      } catch (e2) {
        return null;
      }
    }
    const a = { ctx: c, next: 0, buffers: 0, frames: 0, gaps: 0, lead: kAudioLeadS, soundS: 0, wall: 0 };
    c.resume().catch(() => {});
    // The browser may stop the context on its own (another tab took the
    // sound, the device went, the system interrupted it): it is started
    // again by the learner's next gesture, as browsers allow.
    c.onstatechange = () => {
      if (c.state !== 'running' && c.state !== 'closed' && document.visibilityState !== 'hidden') resumeOnGesture();
    };
    return a;
  }

  let gestureArmed = false;
  function resumeOnGesture() {
    if (gestureArmed || !audio) return;
    gestureArmed = true;
    const again = () => {
      gestureArmed = false;
      for (const t of ['pointerdown', 'keydown']) window.removeEventListener(t, again, true);
      if (audio && audio.ctx.state !== 'running' && audio.ctx.state !== 'closed' && !left)
        audio.ctx.resume().catch(() => {});
    };
    for (const t of ['pointerdown', 'keydown']) window.addEventListener(t, again, true);
  }

  // Mixes on ahead of the context's clock, in contiguous buffers; while
  // nothing plays nothing is mixed, and the next sound starts a little
  // after the moment it is found. While the context cannot play (stopped by
  // the browser, not yet started again) the movie's sound still goes on
  // with its slides: it is mixed at the clock's pace and not heard.
  function pumpAudio() {
    if (!audio || !M || left || tv.fault) return;
    const wall = performance.now() / 1000;
    const since = audio.wall ? wall - audio.wall : 0;
    audio.wall = wall;
    if (M._tv_suspended() || !M._tv_sound_playing()) {
      audio.next = 0;
      return;
    }
    if (audio.ctx.state !== 'running') {
      audio.next = 0;
      let n = Math.min(Math.round(since * kRate), kRate);
      while (n > 0) {
        const k = Math.min(n, kAudioChunk);
        if (!M._tv_mix(k)) return;
        audio.frames += k;
        n -= k;
      }
      return;
    }
    const now = audio.ctx.currentTime;
    if (audio.next < now + 0.005) {
      // Ran dry while sound played on: the lead was too short.
      if (audio.next > 0) {
        audio.gaps += 1;
        audio.lead = Math.min(kAudioLeadMaxS, audio.lead + kAudioLeadStepS);
      }
      audio.next = now + 0.02;
    }
    const lead = audio.soundS < kAudioStartS ? Math.max(audio.lead, kAudioStartLeadS) : audio.lead;
    while (audio.next < now + lead) {
      const ptr = M._tv_mix(kAudioChunk);
      if (!ptr) return;
      const samples = new Int16Array(M.HEAP16.buffer, ptr, 2 * kAudioChunk);
      const buffer = audio.ctx.createBuffer(2, kAudioChunk, kRate);
      const l = buffer.getChannelData(0), r = buffer.getChannelData(1);
      for (let i = 0; i < kAudioChunk; ++i) {
        l[i] = samples[2 * i] / 32768;
        r[i] = samples[2 * i + 1] / 32768;
      }
      const source = audio.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.ctx.destination);
      source.start(audio.next);
      audio.next += kAudioChunk / kRate;
      audio.buffers += 1;
      audio.frames += kAudioChunk;
      audio.soundS += kAudioChunk / kRate;
    }
  }

  function setMuted(b) {
    muted = b;
    M._tv_set_mute(b ? 1 : 0);
    const mute = $('mute');
    mute.setAttribute('aria-pressed', b ? 'true' : 'false');
    mute.setAttribute('aria-label', b ? 'Sound on' : 'Sound off');
    mute.innerHTML = b ? kIcons.muted : kIcons.sound;
  }

  function setVolume(v) {
    volume = Math.min(1, Math.max(0, Math.round(v * 100) / 100));
    M._tv_set_volume(volume);
    $('volume').value = String(Math.round(volume * 100));
  }

  // ---- a hidden page ----
  // The browser slows a hidden page's timers to about one a second. The
  // movie's clock then stands still: no frame tick, no timer and no time pass
  // for it, and the sound is suspended, until the page shows again. The
  // player is not paused (its pause restarts the raw score and is the
  // learner's), so a step waiting for an answer waits on, unchanged.
  //
  // A hidden page may never come back (the browser discards it, a phone's
  // browser ends it without pagehide): the learner's place is kept each time
  // it hides, and play goes on when it shows again.
  function visibilityChanged() {
    if (!M || !tv.started || left) return;
    const hidden = document.visibilityState === 'hidden';
    if (hidden) {
      M._tv_keep_place();
      savePlace();
    }
    if (testMode) return;
    M._tv_suspend(hidden ? 1 : 0);
    if (!audio) return;
    if (hidden) {
      audio.ctx.suspend().catch(() => {});
      return;
    }
    // Shown again: the sound goes on, or, where the browser wants a gesture
    // for that, at the learner's next one.
    const ctx = audio.ctx;
    ctx.resume().then(() => { if (ctx.state !== 'running') resumeOnGesture(); }, () => resumeOnGesture());
  }

  // ---- the learner's place ----

  const kResumeDir = '/config/tutorvane';
  const kResumeFile = kResumeDir + '/resume.json';
  const storeKey = 'tutorvane.resume:' + movieAddress;

  function loadPlace() {
    let text = null;
    if (hooks.store && typeof hooks.store.load === 'function') {
      try {
        text = hooks.store.load();
      } catch (e) {
        console.error('tutorvane: the hook store.load failed:', e);
      }
    } else {
      try {
        text = window.localStorage.getItem(storeKey);
      } catch (e) {
        text = null;
      }
    }
    M.FS.mkdirTree(kResumeDir);
    if (typeof text === 'string' && text) M.FS.writeFile(kResumeFile, text);
  }

  function savePlace() {
    let text = null;
    try {
      text = M.FS.readFile(kResumeFile, { encoding: 'utf8' });
      const movies = JSON.parse(text).movies;
      if (!movies || !Object.keys(movies).length) text = null;
    } catch (e) {
      text = null;
    }
    if (hooks.store && typeof hooks.store.save === 'function') {
      try {
        hooks.store.save(text);
      } catch (e) {
        console.error('tutorvane: the hook store.save failed:', e);
      }
      return;
    }
    try {
      if (text === null) window.localStorage.removeItem(storeKey);
      else window.localStorage.setItem(storeKey, text);
    } catch (e) {
      /* no storage (a private window, a sandboxed frame): the place is not kept */
    }
  }

  function showOffer() {
    const text = M.ccall('tv_resume_offer', 'string', [], []);
    if (!text) return;
    const offer = JSON.parse(text);
    $('resume-text').textContent = offer.text;
    const accept = $('resume-accept');
    accept.textContent = offer.accept;
    accept.hidden = !offer.accept;
    $('resume').hidden = false;
    queueLayout();
  }

  function closeOffer() {
    if ($('resume').hidden) return;
    $('resume').hidden = true;
    queueLayout();
  }

  // The learner leaves (the page goes, or the movie asked to close): once.
  function leave(closing) {
    if (!left) {
      left = true;
      const atEnd = closeRequested ? lastAtEnd : lastAtEnd || readState().atEnd;
      M._tv_close();
      reportAnswers();
      savePlace();
      callHook('onLeave', { atEnd, results: results() });
      if (closing) callHook('onClose');
    }
    if (closing) showEnd();
  }

  function showEnd() {
    if (tv.ended) return;
    tv.ended = true;
    for (const d of document.querySelectorAll('.dialog')) d.hidden = true;
    $('player').hidden = true;
    $('end').hidden = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }

  // ---- the end of the movie: results ----

  function movieEnded() {
    if (left) return;
    if (!M.ccall('tv_resume_offer', 'string', [], [])) closeOffer();
    const r = results();
    if (info && info.scoring) showResults();
    callHook('onEnd', r);
  }

  function showResults() {
    const t = JSON.parse(M.ccall('tv_results_text', 'string', [], []));
    $('results-title').textContent = t.title;
    $('results').setAttribute('aria-label', t.title);
    $('results-heading').textContent = t.heading;
    $('results-body').textContent = [t.score, t.verdict, t.time].filter((s) => s).join('\n');
    $('results-close').textContent = t.button;
    $('results').hidden = false;
  }

  // ---- the learner's controls ----

  let stripOn = true;

  function commands() {
    return {
      previous: () => M._tv_command(1),
      next: () => M._tv_command(4),
      first: () => M._tv_command(0),
      pause: () => M._tv_toggle_pause(),
    };
  }

  function updateStrip(s) {
    if (!info || info.skin || controls.hidden) return;
    const key = `${s.visibleSlide}/${s.slides}/${s.paused}`;
    if (key === stripShown) return;
    stripShown = key;
    const n = Math.max(1, s.slides);
    const slider = $('slider');
    slider.max = String(n);
    if (!sliderDragging) slider.value = String(Math.max(1, s.visibleSlide + 1));
    $('slide-label').textContent = s.visibleSlide >= 0 ? `Slide ${s.visibleSlide + 1} of ${info.slides}` : '';
    const play = $('play');
    play.innerHTML = s.paused ? kIcons.play : kIcons.pause;
    play.setAttribute('aria-label', s.paused ? 'Continue' : 'Pause');
  }

  function showControls() {
    const noSkin = info && !info.skin;
    controls.hidden = !(noSkin && stripOn);
    // A movie with a skin has its own controls: the page adds the sound and
    // fullscreen only.
    const home = noSkin ? controls : bar;
    if (soundGroup.parentNode !== home) home.appendChild(soundGroup);
    bar.hidden = noSkin;
    stripShown = '';
    if (M) updateStrip(readState());
    queueLayout();
  }

  let sliderDragging = false;
  let sliderSent = -1;

  function goToSlide(n) {
    M._tv_go_to_slide(n);
    refocus();
  }

  function toggleFullScreen() {
    const player = $('player');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (player.requestFullscreen) player.requestFullscreen().catch(() => {});
  }

  function closeDialogs() {
    let closed = false;
    for (const id of ['keys', 'slides']) {
      if (!$(id).hidden) {
        $(id).hidden = true;
        closed = true;
      }
    }
    if (closed) refocus();
    return closed;
  }

  function showKeys() {
    const table = $('keys-table');
    if (!table.rows.length) {
      for (const [k, a] of kPageKeys) {
        const row = table.insertRow();
        row.insertCell().textContent = k;
        row.insertCell().textContent = a;
      }
      $('keys-rule').textContent = kShortcutsRule;
      $('keys-browser').textContent = kBrowserKeys;
    }
    $('slides').hidden = true;
    $('keys').hidden = false;
  }

  // The slides to go to, each under its first picture (drawn one at a time
  // after the list shows, so that a long movie opens its list at once).
  let thumbJob = 0;
  function showSlides() {
    if (!info || info.skin) return;
    const list = $('slides-list');
    list.textContent = '';
    const s = readState();
    const n = s.slides;
    const tw = 120, th = Math.max(1, Math.round(120 * info.movieHeight / Math.max(1, info.movieWidth)));
    const pending = [];
    for (let i = 0; i < n; ++i) {
      const b = document.createElement('button');
      b.type = 'button';
      if (i === s.visibleSlide) b.classList.add('current');
      const c = document.createElement('canvas');
      c.width = tw;
      c.height = th;
      b.appendChild(c);
      b.appendChild(document.createTextNode(String(i + 1)));
      b.addEventListener('click', () => {
        $('slides').hidden = true;
        goToSlide(i);
      });
      list.appendChild(b);
      pending.push([i, c]);
    }
    $('keys').hidden = true;
    $('slides').hidden = false;
    const job = ++thumbJob;
    const drawNext = () => {
      if (job !== thumbJob || $('slides').hidden || !pending.length || left) return;
      const [i, c] = pending.shift();
      // A picture takes a while to draw: the sound is mixed ahead first.
      pumpAudio();
      const ptr = M._tv_thumbnail(i, tw, th);
      if (ptr) {
        const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, ptr, tw * th * 4).slice();
        c.getContext('2d').putImageData(new ImageData(pixels, tw, th), 0, 0);
      }
      setTimeout(drawNext, 0);
    };
    setTimeout(drawNext, 0);
  }

  // The page's keys, as the window's: only without modifiers, and only while
  // no key belongs to the movie. True when the key was the page's.
  function pageKey(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return false;
    if (e.key === '?' || e.keyCode === 112) {
      if (!$('keys').hidden) closeDialogs();
      else showKeys();
      return true;
    }
    if (e.shiftKey) return false;
    const c = commands();
    switch (e.keyCode) {
      case 32: c.pause(); return true;
      case 37: c.previous(); return true;
      case 39: c.next(); return true;
      case 36: c.first(); return true;
      case 70:
      case 122: toggleFullScreen(); return true;
      case 27:
        if (closeDialogs()) return true;
        if (!document.fullscreenElement) return false;
        document.exitFullscreen().catch(() => {});
        return true;
      case 77: setMuted(!muted); return true;
      case 38:
      case 40: setVolume(volume + (e.keyCode === 38 ? kVolumeStep : -kVolumeStep)); return true;
      case 67:
        if (!info || info.skin) return false;
        stripOn = !stripOn;
        showControls();
        return true;
      case 76:
        if (!info || info.skin) return false;
        showSlides();
        return true;
      default: return false;
    }
  }

  // The modifiers and the buttons held (e.buttons, or those given).
  function modsOf(e, buttons = e.buttons) {
    let m = 0;
    if (e.shiftKey) m |= 1;
    if (e.ctrlKey) m |= 2;
    if (e.altKey) m |= 4;
    if (buttons !== undefined) {
      if (buttons & 1) m |= 8;
      if (buttons & 2) m |= 16;
      if (buttons & 4) m |= 32;
    }
    return m;
  }

  // The keys come back to the movie after the learner used a control, unless
  // a text field holds them.
  function refocus() {
    if (left) return;
    const a = document.activeElement;
    if (a && a.classList && a.classList.contains('tv-field')) return;
    canvas.focus({ preventScroll: true });
  }

  // The client point (CSS pixels from the canvas's corner) under an event.
  function clientPoint(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor(e.clientX - r.left), Math.floor(e.clientY - r.top)];
  }

  // Whether a node is the movie or one of its text fields.
  const overMovie = (node) => node === canvas || (node && node.classList && node.classList.contains('tv-field'));

  // The movie's side of the pointer: the point of the last move it was given
  // (a press goes to what the last move put under the pointer), and the
  // buttons (the DOM's numbers) pressed over it and not yet released.
  let lastMove = null;
  const held = new Set();
  let startClick = null;  // { t, x, y } of the start button's click by a pointer
  let ignoredPointer = null;
  // The DOM's button number as a bit of its `buttons`.
  const buttonBit = (b) => (b === 0 ? 1 : b === 1 ? 4 : b === 2 ? 2 : 0);

  function mouseMoved(x, y, mods) {
    lastMove = [x, y];
    M._tv_mouse(0, 0, x, y, mods);
  }

  function mouseLeft() {
    lastMove = null;
    M._tv_mouse(3, 0, 0, 0, 0);
  }

  // A press at (x, y): a move there first when the movie has not been given
  // one (a touch's tap brings none), with the buttons held before it.
  function mousePressed(e, x, y) {
    if (!lastMove || lastMove[0] !== x || lastMove[1] !== y)
      mouseMoved(x, y, modsOf(e, e.buttons & ~buttonBit(e.button)));
    held.add(e.button);
    M._tv_mouse(1, e.button, x, y, modsOf(e));
  }

  function mouseReleased(e, x, y) {
    held.delete(e.button);
    M._tv_mouse(2, e.button, x, y, modsOf(e));
  }

  function wireInput() {
    // Pointer events: the mouse, and a pen or a finger as the mouse (the
    // movie takes no touch gestures of the browser's); only the first
    // finger of several. The pointer is held while a button is down, so
    // that its release reaches the movie even outside the canvas.
    canvas.addEventListener('pointermove', (e) => {
      if (!e.isPrimary) return;
      const [x, y] = clientPoint(e);
      // A second button pressed or released while another is held comes as
      // a move whose `button` says which.
      const bit = e.button >= 0 ? buttonBit(e.button) : 0;
      if (bit && ignoredPointer !== e.pointerId) {
        if (e.buttons & bit) mousePressed(e, x, y);
        else if (held.has(e.button)) mouseReleased(e, x, y);
        return;
      }
      mouseMoved(x, y, modsOf(e));
    });
    canvas.addEventListener('pointerdown', (e) => {
      if (!e.isPrimary) return;
      e.preventDefault();
      if (startClick && e.timeStamp - startClick.t < kStartClickGuardMs &&
        Math.abs(e.clientX - startClick.x) <= kStartClickGuardPx && Math.abs(e.clientY - startClick.y) <= kStartClickGuardPx) {
        startClick = null;
        ignoredPointer = e.pointerId;
        return;
      }
      // A click on the movie never takes the keys from an open field.
      if (!fieldInputs.size || !fieldsBox.contains(document.activeElement)) canvas.focus({ preventScroll: true });
      try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a pointer gone already */ }
      const [x, y] = clientPoint(e);
      mousePressed(e, x, y);
    });
    canvas.addEventListener('mousedown', (e) => e.preventDefault());
    canvas.addEventListener('pointerup', (e) => {
      if (!e.isPrimary) return;
      e.preventDefault();
      if (ignoredPointer === e.pointerId) {
        ignoredPointer = null;
        return;
      }
      const [x, y] = clientPoint(e);
      mouseReleased(e, x, y);
      if (!testMode) reportAnswers();
    });
    // The browser took the pointer (a gesture of its own, a lost device):
    // whatever was pressed is released away from the movie, so that nothing
    // is clicked and no pressed button of the skin keeps the pointer.
    canvas.addEventListener('pointercancel', (e) => {
      if (!e.isPrimary) return;
      if (ignoredPointer === e.pointerId) ignoredPointer = null;
      mouseLeft();
      for (const b of [...held]) {
        held.delete(b);
        M._tv_mouse(2, b, -1, -1, 0);
      }
    });
    canvas.addEventListener('pointerleave', (e) => {
      if (!e.isPrimary || overMovie(e.relatedTarget)) return;
      mouseLeft();
    });
    // A right click is an answer, never the browser's menu.
    viewBox.addEventListener('contextmenu', (e) => {
      if (!(e.target && e.target.classList && e.target.classList.contains('tv-field'))) e.preventDefault();
    });

    document.addEventListener('keydown', (e) => {
      if (left || !tv.started) return;
      const t = e.target;
      // A field's keys are its own; a focused button takes Enter and Space
      // (a slider does nothing with them: they stay the page's and the movie's).
      if (t && t.classList && t.classList.contains('tv-field')) return;
      if (t && t !== canvas && (t.tagName === 'BUTTON' || (t.tagName === 'INPUT' && t.type !== 'range')) &&
        (e.keyCode === 13 || e.keyCode === 32))
        return;
      if (!M._tv_keys_answer_movie() && pageKey(e)) {
        e.preventDefault();
        return;
      }
      if (M._tv_key(e.keyCode, modsOf(e))) e.preventDefault();
      if (!testMode) reportAnswers();
    });

    // Controls never keep the keys: a click on one leaves them with the movie.
    for (const b of document.querySelectorAll('#controls button, #bar button, #resume button, .dialog button'))
      b.addEventListener('mousedown', (e) => e.preventDefault());
    $('previous').addEventListener('click', () => { commands().previous(); refocus(); });
    $('next').addEventListener('click', () => { commands().next(); refocus(); });
    $('play').addEventListener('click', () => { commands().pause(); refocus(); });
    $('list').addEventListener('click', () => showSlides());
    $('help').addEventListener('click', () => showKeys());
    $('mute').addEventListener('click', () => { setMuted(!muted); refocus(); });
    $('fullscreen').addEventListener('click', () => { toggleFullScreen(); refocus(); });
    const volumeInput = $('volume');
    volumeInput.addEventListener('input', () => setVolume(Number(volumeInput.value) / 100));
    volumeInput.addEventListener('change', () => refocus());
    // A slider never keeps the keys either: they go back to the movie once
    // the pointer lets go of it, moved or not.
    volumeInput.addEventListener('pointerup', () => refocus());
    const slider = $('slider');
    slider.addEventListener('pointerdown', () => { sliderDragging = true; sliderSent = -1; });
    slider.addEventListener('pointerup', () => { sliderDragging = false; refocus(); });
    slider.addEventListener('input', () => {
      const n = Number(slider.value) - 1;
      if (n !== sliderSent) {
        sliderSent = n;
        M._tv_go_to_slide(n);
      }
    });
    slider.addEventListener('change', () => { sliderDragging = false; sliderSent = -1; refocus(); });
    for (const d of document.querySelectorAll('.dialog .close'))
      d.addEventListener('click', () => closeDialogs());
    $('results-close').addEventListener('click', () => { $('results').hidden = true; refocus(); });
    $('resume-accept').addEventListener('click', () => {
      M._tv_resume(1);
      closeOffer();
      callHook('onResume');
      refocus();
    });
    $('resume-decline').addEventListener('click', () => {
      M._tv_resume(0);
      closeOffer();
      refocus();
    });

    window.addEventListener('resize', queueLayout);
    watchPixelRatio();
    document.addEventListener('fullscreenchange', () => {
      $('fullscreen').setAttribute('aria-label', document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen');
      queueLayout();
    });
    if (window.ResizeObserver) new ResizeObserver(queueLayout).observe(viewBox);
    document.addEventListener('visibilitychange', visibilityChanged);
    window.addEventListener('pagehide', () => leave(false));
    // Back from the browser's page cache after the session was left: a new one.
    window.addEventListener('pageshow', (e) => {
      if (e.persisted && left) location.reload();
    });
  }

  // A change of the device pixel ratio alone (the window moved to another
  // screen, the browser's zoom) is no resize: a query on the resolution
  // says it, once per ratio.
  function watchPixelRatio() {
    if (testMode || !window.matchMedia) return;
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      queueLayout();
      if (!left) watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }

  // ---- test mode ----

  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function testInterface() {
    return {
      step(n) {
        M._tv_step(Math.max(0, Math.floor(Number(n) || 0)));
        return state();
      },
      picture() {
        const d = ctx.getImageData(0, 0, canvas.width, canvas.height);
        return { width: d.width, height: d.height, rgba: base64(new Uint8Array(d.data.buffer)) };
      },
      audio() {
        const n = M._tv_samples_count();
        if (!n) return '';
        return base64(new Uint8Array(M.HEAPU8.buffer, M._tv_samples(), n * 2));
      },
      fields() {
        const s = view.scale || 1;
        return [...fieldInputs.values()].map((input) => ({
          left: input.offsetLeft / s, top: input.offsetTop / s, width: input.offsetWidth / s, height: input.offsetHeight / s,
        }));
      },
    };
  }

  // ---- start ----

  function start(e) {
    // (A click by the keyboard has no point and no second press.)
    if (e && e.detail > 0) startClick = { t: e.timeStamp, x: e.clientX, y: e.clientY };
    startButton.hidden = true;
    try {
      if (!testMode) audio = openAudio();
      loadPlace();
      const problem = M.ccall('tv_start', 'string', ['string', 'number'], [movieName, testMode ? 1 : 0]);
      if (problem) {
        showProblem(problem);
        return;
      }
      info = JSON.parse(M.ccall('tv_info', 'string', [], []));
      for (const n of M.ccall('tv_start_notes', 'string', [], []).split('\n')) if (n) addNote(sentence(n));
      statusLine.textContent = '';
      progressBar.hidden = true;
      wireInput();
      tv.started = true;
      showControls();
      layout();
      setMuted(false);
      setVolume(1);
      if (!testMode) setInterval(pumpAudio, 20);
      canvas.focus({ preventScroll: true });
      showOffer();
    } catch (err) {
      // The page stays as it is with the reason, never blank.
      if (!tv.started) {
        showProblem(faultText(err));
        return;
      }
      showFault(faultText(err));
    }
    const title = movieName.replace(/\.[^.]*$/, '') || movieName;
    callHook('onStart', { movie: movieName, title, slides: info.slides, scoring: info.scoring,
      scoreMax: info.scoreMax, passMark: info.passMark, resumed: false });
  }

  async function main() {
    let movie;
    try {
      const [bytes, factory] = await Promise.all([fetchMovie(), moduleFactory()]);
      movie = bytes;
      const options = Object.assign({}, moduleCallbacks);
      if (embedded && embedded.wasm) options.wasmBinary = embedded.wasm;
      // The page's copies go once the module has them: a long movie is not
      // held twice.
      if (embedded) embedded.movie = embedded.wasm = embedded.module = null;
      M = await factory(options);
      tv.module = M;
      tv.state = state;
      tv.results = results;
      if (testMode) tv.test = testInterface();
      M.FS.mkdirTree(kMovieDir);
      M.FS.writeFile(kMovieDir + '/' + movieName, movie);
      M.FS.chdir(kMovieDir);
    } catch (e) {
      showProblem(e && e.message ? e.message : String(e));
      return;
    }
    movie = null;
    statusLine.textContent = '';
    progressBar.hidden = true;
    startButton.disabled = false;
    tv.ready = true;
    startButton.addEventListener('click', start, { once: true });
  }

  main();
})();
