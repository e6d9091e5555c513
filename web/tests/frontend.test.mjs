// The web page's own handling of the learner's input and of the browser's
// ways, in headless chromium: fullscreen with the page's dialogs, the keys
// after a slider, touch taps, cancelled and chorded pointers, the pointer
// over a text field, a double click on the start button, input method
// composition, text answers, resume and the place kept when the page hides,
// the end state of a close request, a change of the pixel ratio alone,
// movie names the module's own folders have, errors of the page's code, a
// stopped sound output, the session time a learning platform is told, and
// the single-file page letting go of its embedded copies.
//
//   node web/tests/frontend.test.mjs
//
// Most checks play a movie of their own (built with `tutorvane-tool build`
// from a source written here) in the page's test mode, where the clock moves
// only when the test steps it: what must happen is looked at after the steps
// that bring it, without waiting. Checks on the page's own clock wait for
// what they must see, each wait bounded.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { pageDir, toolPath, waitMs, serve, launch, pagePoint, report } from './lib.mjs';

const r = report('frontend');
for (const [what, file] of [['the page folder', path.join(pageDir, 'tutorvane.wasm')],
  ['the demo movie', path.join(pageDir, 'movie.udm')], ['tutorvane-tool', toolPath]]) {
  if (!fs.existsSync(file)) {
    r.check(what, false, `${file} is missing`);
    r.done();
  }
}
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-frontend-'));
const toolEnv = { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' };
const tool = (...args) => execFileSync(toolPath, args, { stdio: 'pipe', timeout: 120000, env: toolEnv });

// ---------------------------------------------------------------------------
// The movie: 200x120 with a skin panel of 30 pixels below it (buttons pause,
// next, close and play, 24x24 each, at x 2, 30, 58, 86 of the panel), scored.
//   slide 0: waits for a click anywhere on the movie (worth 1), with a tone
//            of one second from its start;
//   slide 1: a quiz whose answer is typed ("yes", worth 1) into the field
//            at (10, 50) and given by Enter;
//   slide 2: ten frames, then the movie's end (its event goes past the
//            last slide).
const W = 200, H = 120, PANEL = 30;
const button = (x) => [x + 12, H + 2 + 12];
const PAUSE = button(2), NEXT = button(30), CLOSE = button(58), PANEL_EMPTY = [180, H + 15];

function wav(seconds) {
  const frames = Math.round(44100 * seconds);
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i++) {
    const v = Math.round(Math.sin((2 * Math.PI * 441 * i) / 44100) * 8000);
    data.writeInt16LE(v, i * 4);
    data.writeInt16LE(v, i * 4 + 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0, 'latin1'); head.writeUInt32LE(36 + data.length, 4); head.write('WAVE', 8, 'latin1');
  head.write('fmt ', 12, 'latin1'); head.writeUInt32LE(16, 16); head.writeUInt16LE(1, 20); head.writeUInt16LE(2, 22);
  head.writeUInt32LE(44100, 24); head.writeUInt32LE(44100 * 4, 28); head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34); head.write('data', 36, 'latin1'); head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const pic = (w, h) => ({ width: w, height: h });
const skinButton = (x, command) => ({ kind: 'button', at: [x, 2], command, up: pic(24, 24), over: pic(24, 24),
  down: pic(24, 24) });
const source = {
  movie: { width: W, height: H, background: '#2040C0', scoring: { type: 1, weightSuccess: 1, weightTotal: 2 } },
  skin: { view: 0, panelSize: PANEL, background: pic(W, PANEL),
    items: [skinButton(2, 'pause'), skinButton(30, 'next'), skinButton(58, 'close'), skinButton(86, 'play')] },
  slides: [
    { name: 'click', frames: 20, event: { action: 'goto', slide: 'quiz' }, objects: [
      { kind: 'click-area', name: 'area', rect: [0, 0, W, H], frames: [0, 20], weight: 1, maxAttempts: 1 },
      { kind: 'sound', rect: [0, 0, 0, 0], frames: [0, 20], sound: 'tone.wav' },
    ] },
    { name: 'quiz', frames: 20, event: { action: 'goto', slide: 'last' }, objects: [
      { kind: 'quiz-button', name: 'q', rect: [120, 90, 60, 20], frames: [0, 20], weight: 1, maxAttempts: 3,
        partners: ['qt'], quizType: 0 },
      { kind: 'quiz-text-area', name: 'qt', rect: [10, 50, 100, 16], frames: [0, 20], master: 'q', answers: ['yes'] },
    ] },
    { name: 'last', frames: 10, event: { action: 'goto', slide: 3 } },
  ],
};
const srcDir = path.join(tmp, 'source');
fs.mkdirSync(srcDir);
fs.writeFileSync(path.join(srcDir, 'tone.wav'), wav(1));
fs.writeFileSync(path.join(srcDir, 'movie.json'), JSON.stringify(source));
const movieFile = path.join(tmp, 'fixture.udm');
await r.attempt('the fixture movie is built', async () => tool('build', path.join(srcDir, 'movie.json'), '-o', movieFile));
if (!fs.existsSync(movieFile)) r.done();
const movieBytes = fs.readFileSync(movieFile);
const demoBytes = fs.readFileSync(path.join(pageDir, 'movie.udm'));

// The page served with the fixture as fixture.udm, the module's folder
// names as movie names, and a page that loads the SCORM adapter.
const kFolderNames = ['tmp', 'dev', 'config', 'home'];
const indexHtml = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
const extra = {
  '/fixture.udm': movieBytes,
  '/scorm2004.html': indexHtml.replace('<!-- tutorvane:hooks -->', '<script src="scorm.js" data-scorm="2004"></script>'),
  '/garbage': Buffer.from('this is no movie, only a few words of text\n'),
};
for (const n of kFolderNames) extra['/' + n] = demoBytes;
const server = await serve(pageDir, extra);
const base = server.base;

const browser = await launch();

// A page of a context of its own: init scripts run before the page's
// scripts; the start button pressed unless start is false.
async function open(url, { context = {}, init = [], start = true } = {}) {
  const ctx = await browser.newContext({ viewport: { width: 800, height: 600 }, ...context });
  for (const s of init) await ctx.addInitScript(s);
  const page = await ctx.newPage();
  r.watch(page);
  await page.goto(url, { timeout: waitMs });
  await page.waitForFunction(() => window.tutorvane && (window.tutorvane.ready || window.tutorvane.problem), null,
    { timeout: waitMs, polling: 20 });
  if (start) {
    const problem = await page.evaluate(() => window.tutorvane.problem);
    if (problem) throw new Error(`the page cannot play the movie: ${problem}`);
    await page.click('#start', { timeout: waitMs });
    await page.waitForFunction(() => window.tutorvane.started || window.tutorvane.problem, null,
      { timeout: waitMs, polling: 20 });
  }
  return page;
}
const fixture = base + '?movie=fixture.udm&test=1';
const step = (page, n) => page.evaluate((k) => window.tutorvane.test.step(k), n);
const engineState = (page) => page.evaluate(() => JSON.parse(window.tutorvane.module.ccall('tv_state', 'string', [], [])));
const answers = (page) => page.evaluate(() => (window.tutorvane.results() || { answers: [] }).answers);
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: waitMs, polling: 10 });
const at = (page, [x, y]) => pagePoint(page, x, y);
// Every answer the page reports to its hooks, in window.answersSeen.
const recordAnswers = () => {
  window.answersSeen = [];
  window.tutorvaneHooks = Object.assign(window.tutorvaneHooks || {}, { onAnswer(a) { window.answersSeen.push(a); } });
};
// The slide-0 click answered, then the steps to the quiz's field.
async function toQuizField(page) {
  await step(page, 2);
  const p = await at(page, [100, 60]);
  await page.mouse.click(p.x, p.y);
  for (let i = 0; i < 200; i++) {
    const s = await step(page, 1);
    const fields = await page.evaluate(() => window.tutorvane.test.fields().length);
    if (fields && s.slide === 1) return;
  }
  throw new Error('the quiz\'s field never showed');
}
// Raw touches through the browser's protocol (real touch input): each
// point [id, [x, y]] in movie pixels; touchStart and touchMove give the
// fingers down, touchEnd those lifted.
async function touch(page) {
  const cdp = await page.context().newCDPSession(page);
  return async (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: await Promise.all(points.map(async ([id, pt]) => ({ ...(await at(page, pt)), id }))),
  });
}

try {
  // --- fullscreen: the page's dialogs show in it -----------------------------
  await r.attempt('fullscreen', async () => {
    const page = await open(base);
    await page.focus('#movie');
    await page.keyboard.press('f');
    await until(page, () => !!document.fullscreenElement);
    const cases = [['the key list', 'F1', 'keys']];
    for (const [what, key, id] of cases) {
      await page.keyboard.press(key);
      await page.waitForSelector('#' + id, { state: 'visible', timeout: waitMs });
      const shown = await page.evaluate((id) => {
        const d = document.getElementById(id), b = d.getBoundingClientRect();
        const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
        return { inside: document.fullscreenElement.contains(d), hit: !!hit && d.contains(hit) };
      }, id);
      r.check(`fullscreen: ${what} shows over the movie`, shown.inside && shown.hit, JSON.stringify(shown));
    }
    await page.context().close();
  });

  // --- a slider keeps no keys -----------------------------------------------
  await r.attempt('the keys after a slider', async () => {
    const page = await open(base);
    // A click on each slider's knob, where it already stands (no change of
    // value), then Space: it pauses or plays on as the movie's key.
    const cases = [['#volume', 'right'], ['#slider', 'left']];
    for (const [id, end] of cases) {
      const box = await page.locator(id).boundingBox();
      const before = (await page.evaluate(() => window.tutorvane.state())).paused;
      await page.mouse.click(end === 'right' ? box.x + box.width - 3 : box.x + 3, box.y + box.height / 2);
      await page.keyboard.press('Space');
      const ok = await until(page, (b) => window.tutorvane.state().paused !== b, before).then(() => true, () => false);
      const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
      r.check(`Space after a click on ${id} reaches the player`, ok, `focus on ${focused}`);
    }
    await page.context().close();
  });

  // --- touch: a tap presses the skin's button; a second finger is left out --
  await r.attempt('touch', async () => {
    const page = await open(fixture, { context: { hasTouch: true } });
    await step(page, 2);
    const p = await at(page, PAUSE);
    await page.touchscreen.tap(p.x, p.y);
    const s = await step(page, 1);
    r.check('a tap on the skin\'s pause button pauses', s.paused, JSON.stringify(s));
    await page.context().close();

    // One finger on the panel's empty part, a second on pause, lifted
    // first: only the first finger is the pointer.
    const two = await open(fixture, { context: { hasTouch: true } });
    await step(two, 2);
    const send = await touch(two);
    await send('touchStart', [[1, PANEL_EMPTY]]);
    await send('touchStart', [[1, PANEL_EMPTY], [2, PAUSE]]);
    await send('touchEnd', [[2, PAUSE]]);
    await send('touchEnd', [[1, PANEL_EMPTY]]);
    const s2 = await step(two, 1);
    r.check('a second finger presses nothing', !s2.paused, JSON.stringify(s2));
    await two.context().close();
  });

  // --- a cancelled touch releases the skin's button --------------------------
  await r.attempt('pointercancel', async () => {
    const page = await open(fixture, { context: { hasTouch: true } });
    await step(page, 2);
    const send = await touch(page);
    await send('touchStart', [[1, PAUSE]]);
    await send('touchCancel', []);
    const s = await step(page, 1);
    r.check('a cancelled touch is no click', !s.paused, JSON.stringify(s));
    const p = await at(page, NEXT);
    await page.touchscreen.tap(p.x, p.y);
    await step(page, 1);
    const e = await engineState(page);
    r.check('after a cancelled touch the next tap reaches its own button', e.paused && e.visibleSlide === 1,
      JSON.stringify({ paused: e.paused, visibleSlide: e.visibleSlide }));
    await page.context().close();
  });

  // --- chorded buttons --------------------------------------------------------
  await r.attempt('chorded buttons', async () => {
    const page = await open(fixture);
    await step(page, 2);
    const p = await at(page, PAUSE);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down({ button: 'right' });
    await page.mouse.down({ button: 'left' });
    await page.mouse.up({ button: 'left' });
    await page.mouse.up({ button: 'right' });
    const s = await step(page, 1);
    r.check('a left click while the right button is held presses the skin\'s pause', s.paused, JSON.stringify(s));
    await page.context().close();
  });

  // --- the pointer over a text field -----------------------------------------
  await r.attempt('the pointer over a text field', async () => {
    const page = await open(fixture);
    await toQuizField(page);
    await page.evaluate(() => {
      const M = window.tutorvane.module, send = M._tv_mouse;
      window.leaves = 0;
      M._tv_mouse = (kind, ...rest) => { if (kind === 3) window.leaves++; return send(kind, ...rest); };
    });
    const inMovie = await at(page, [150, 20]);
    const field = await page.locator('.tv-field').boundingBox();
    await page.mouse.move(inMovie.x, inMovie.y);
    await page.mouse.move(field.x + field.width / 2, field.y + field.height / 2, { steps: 4 });
    const onField = await page.evaluate(() => window.leaves);
    await page.mouse.move(field.x + field.width / 2, 590, { steps: 4 });
    const off = await page.evaluate(() => window.leaves);
    r.check('moving from the movie onto its text field is no leaving; leaving the field for the page is',
      onField === 0 && off === 1, `leaves: ${onField} on the field, ${off} off it`);
    await page.context().close();
  });

  // --- a double click on the start button -------------------------------------
  await r.attempt('double click on start', async () => {
    // A window so narrow that the movie appears where the button was.
    const page = await open(fixture, { start: false, context: { viewport: { width: 300, height: 400 } } });
    const box = await page.locator('#start').boundingBox();
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => window.tutorvane.started, null, { timeout: waitMs });
    const under = await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id,
      [box.x + box.width / 2, box.y + box.height / 2]);
    await step(page, 20);
    const a = await answers(page);
    r.check('the second press of a double click on start is not the movie\'s', under === 'movie' && a.length === 0,
      `under the button now: #${under}; ${a.length} answers`);
    // A click of the learner's after that is the movie's.
    const t = await page.evaluate(() => performance.now());
    await until(page, (t0) => performance.now() - t0 > 600, t);
    const p = await at(page, [100, 60]);
    await page.mouse.click(p.x, p.y);
    await step(page, 20);
    r.check('a click after start answers', (await answers(page)).length === 1);
    await page.context().close();
  });

  // --- typed answers: composition, kind and text ------------------------------
  await r.attempt('typed answers', async () => {
    const page = await open(fixture, { init: [recordAnswers] });
    await toQuizField(page);
    await page.keyboard.type('yes');
    // Enter that ends an input method's composition.
    await page.evaluate(() => document.activeElement.dispatchEvent(new KeyboardEvent('keydown',
      { key: 'Enter', code: 'Enter', keyCode: 13, isComposing: true, bubbles: true, cancelable: true })));
    await step(page, 2);
    const during = await page.evaluate(() => window.answersSeen.length);
    r.check('Enter during composition gives no answer', during === 1, `${during} answers (the click of slide 0 first)`);
    await page.keyboard.press('Enter');
    await step(page, 2);
    const seen = await page.evaluate(() => window.answersSeen);
    const last = seen[seen.length - 1] || {};
    r.check('a quiz\'s typed answer is reported as text, with what was typed',
      seen.length === 2 && last.kind === 'text' && last.answer === 'yes' && last.correct, JSON.stringify(seen));
    await page.context().close();
  });

  // --- resume, the place kept when the page hides, the end of a close ---------
  await r.attempt('resume', async () => {
    const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
    await ctx.addInitScript(() => {
      window.leftInfo = [];
      window.tutorvaneHooks = {
        onResume() { window.resumedScore = window.tutorvane.state().sessionScore; },
        onLeave(info) { window.leftInfo.push(info.atEnd); },
      };
    });
    const first = await ctx.newPage();
    r.watch(first);
    await first.goto(fixture, { timeout: waitMs });
    await until(first, () => window.tutorvane.ready);
    await first.click('#start');
    await step(first, 2);
    const p = await at(first, [100, 60]);
    await first.mouse.click(p.x, p.y);
    await step(first, 30);
    // The page hides (as when the learner goes to another tab): the place
    // is kept now, the session goes on.
    await first.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));
    });
    const kept = await first.evaluate(() => ({
      stored: Object.keys(localStorage).filter((k) => k.startsWith('tutorvane.resume:')).length,
      left: window.leftInfo.length, ended: window.tutorvane.ended }));
    const goesOn = await step(first, 5);
    r.check('hidden: the place is kept and play goes on', kept.stored === 1 && kept.left === 0 && !kept.ended
      && goesOn.playing, JSON.stringify({ ...kept, playing: goesOn.playing }));
    // Another sitting, while this one is still open, is offered the place,
    // and once accepted the earlier answers are back before onResume.
    const second = await ctx.newPage();
    r.watch(second);
    await second.goto(fixture, { timeout: waitMs });
    await until(second, () => window.tutorvane.ready);
    await second.click('#start');
    const offered = await second.waitForSelector('#resume-accept', { state: 'visible', timeout: waitMs })
      .then(() => true, () => false);
    r.check('the kept place is offered', offered);
    if (offered) {
      await second.click('#resume-accept');
      const score = await second.evaluate(() => window.resumedScore);
      r.check('onResume comes with the earlier answers back', score === 1, `session score ${score} in onResume`);
    }
    await second.close();
    // The quiz answered, played to the end, the skin's close button: the
    // movie was at its end.
    await first.bringToFront();
    let end = await step(first, 0);
    for (let i = 0; i < 300 && !end.atEnd; i++) {
      if (await first.evaluate(() => document.activeElement && document.activeElement.classList.contains('tv-field'))) {
        await first.keyboard.type('yes');
        await first.keyboard.press('Enter');
      }
      end = await step(first, 1);
    }
    const c = await at(first, CLOSE);
    await first.mouse.click(c.x, c.y);
    await step(first, 1);
    await until(first, () => window.tutorvane.ended);
    const atEnd = await first.evaluate(() => window.leftInfo);
    r.check('a close request at the end leaves with atEnd', end.atEnd && atEnd.length === 1 && atEnd[0] === true,
      `at the end before: ${end.atEnd}; onLeave atEnd: ${JSON.stringify(atEnd)}`);
    await ctx.close();
  });

  // --- SCORM: the place kept when the page hides, the session's time -----------
  await r.attempt('scorm', async () => {
    // A platform's API that records what it is told.
    const fakeApi = () => {
      const values = {}, calls = [];
      window.lms = { values, calls };
      window.API_1484_11 = {
        Initialize: () => 'true', Terminate: () => { calls.push(['Terminate']); return 'true'; },
        GetValue: (k) => values[k] ?? '', SetValue: (k, v) => { values[k] = v; calls.push(['SetValue', k, v]); return 'true'; },
        Commit: () => { calls.push(['Commit']); return 'true'; }, GetLastError: () => '0',
        GetErrorString: () => '', GetDiagnostic: () => '',
      };
    };
    const page = await open(base + 'scorm2004.html?movie=fixture.udm&test=1', { init: [fakeApi] });
    await step(page, 2);
    const p = await at(page, [100, 60]);
    await page.mouse.click(p.x, p.y);
    await step(page, 30);
    await page.evaluate(() => {
      window.lms.calls.length = 0;
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));
    });
    const calls = await page.evaluate(() => window.lms.calls);
    const data = calls.findIndex((c) => c[1] === 'cmi.suspend_data' && c[2]);
    const committed = data >= 0 && calls.slice(data).some((c) => c[0] === 'Commit');
    r.check('SCORM: hidden, the suspend data is written and committed, the session goes on',
      committed && !calls.some((c) => c[0] === 'Terminate'), JSON.stringify(calls.map((c) => c.slice(0, 2))));
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));
    });
    // On to the end (the virtual clock runs far ahead of the wall's), then
    // the close button: the session time told is the player's.
    await step(page, 600);
    const c = await at(page, CLOSE);
    await page.mouse.click(c.x, c.y);
    await step(page, 1);
    await until(page, () => window.tutorvane.ended);
    const told = await page.evaluate(() => {
      const m = /^PT(\d+)H(\d+)M([\d.]+)S$/.exec(window.lms.values['cmi.session_time'] || '');
      const res = window.tutorvane.results();
      return { time: window.lms.values['cmi.session_time'], s: m ? m[1] * 3600 + m[2] * 60 + Number(m[3]) : null,
        spent: res.time_spent / 1000 };
    });
    r.check('SCORM: the session time is the player\'s', told.s !== null && Math.abs(told.s - told.spent) < 0.02,
      JSON.stringify(told));
    await page.context().close();
  });

  // --- a change of the pixel ratio alone ---------------------------------------
  await r.attempt('the pixel ratio', async () => {
    const page = await open(base);
    const size = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride',
      { width: size[0], height: size[1], deviceScaleFactor: 2, mobile: false });
    const ok = await until(page, () => {
      const c = document.getElementById('movie'), b = c.getBoundingClientRect();
      return window.devicePixelRatio === 2 && Math.abs(c.width - 2 * b.width) <= 2;
    }).then(() => true, () => false);
    const g = await page.evaluate(() => {
      const c = document.getElementById('movie');
      return { dpr: window.devicePixelRatio, store: c.width, css: c.getBoundingClientRect().width };
    });
    r.check('a new pixel ratio without a resize redraws the canvas at it', ok, JSON.stringify(g));
    await page.context().close();
  });

  // --- movie names of the module's own folders -----------------------------------
  for (const name of kFolderNames) {
    await r.attempt(`a movie named ${name} plays`, async () => {
      const page = await open(`${base}?movie=${name}&test=1`, { start: false });
      const problem = await page.evaluate(() => window.tutorvane.problem);
      let s = null;
      if (!problem) {
        await page.click('#start');
        await until(page, () => window.tutorvane.started || window.tutorvane.problem);
        s = await step(page, 5);
      }
      const after = await page.evaluate(() => window.tutorvane.problem);
      r.check(`a movie named ${name} plays`, !problem && !after && s && s.slide === 0, problem || after);
      await page.context().close();
    });
  }
  await r.attempt('the reason names the movie', async () => {
    // The player's reason names the file as the address does.
    const page = await open(`${base}?movie=garbage&test=1`, { start: false });
    if (!(await page.evaluate(() => window.tutorvane.problem))) await page.click('#start');
    await until(page, () => window.tutorvane.problem);
    const problem = await page.evaluate(() => window.tutorvane.problem);
    r.check('the reason names the movie as the address does', /^garbage\b/.test(problem) && !/movies/.test(problem),
      problem);
    await page.context().close();
  });

  // --- an error of the page's code inside a step ---------------------------------
  await r.attempt('a fault of the page', async () => {
    const page = await open(base);
    await until(page, () => window.tutorvane.state().ticks > 5);
    // The next picture copied to the canvas fails once.
    await page.evaluate(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...a) {
        CanvasRenderingContext2D.prototype.putImageData = put;
        throw new Error('copy refused');
      };
    });
    const said = await until(page, () => /copy refused/.test(document.getElementById('notes').textContent))
      .then(() => true, () => false);
    const t = await page.evaluate(() => window.tutorvane.state().ticks);
    const goesOn = said && await until(page, (t0) => window.tutorvane.state().ticks > t0 + 30, t)
      .then(() => true, () => false);
    const notes = await page.textContent('#notes');
    r.check('an error of the page inside a tick is said and the clock runs on', said && goesOn,
      `notes: ${JSON.stringify(notes)}, ticks after it: ${goesOn ? 'going on' : 'stopped'}`);
    await page.context().close();
  });

  // --- the sound output stopped by the browser ------------------------------------
  await r.attempt('the sound output', async () => {
    const keep = () => {
      const AC = window.AudioContext;
      window.AudioContext = class extends AC {
        constructor(...a) { super(...a); window.audioContext = this; }
      };
    };
    const page = await open(base + '?movie=fixture.udm', { init: [keep] });
    await until(page, () => window.audioContext && window.audioContext.state === 'running'
      && window.tutorvane.module._tv_sound_playing());
    await page.evaluate(() => window.audioContext.suspend());
    // The one-second tone goes on with the slide and ends, unheard.
    const ended = await until(page, () => !window.tutorvane.module._tv_sound_playing()).then(() => true, () => false);
    const state = await page.evaluate(() => window.audioContext.state);
    r.check('with the output stopped the movie\'s sound goes on with its slides', ended && state === 'suspended',
      `sound ended: ${ended}, output ${state}`);
    // The learner's next gesture starts the output again.
    await page.mouse.click(5, 595);
    const running = await until(page, () => window.audioContext.state === 'running').then(() => true, () => false);
    r.check('the next gesture starts the stopped output again', running);
    await page.context().close();
  });

  // --- the single-file page lets go of its embedded copies ---------------------------
  await r.attempt('single file', async () => {
    const html = path.join(tmp, 'alone', 'fixture.html');
    fs.mkdirSync(path.dirname(html));
    tool('pack', movieFile, '--web', '--single-file', '-o', html, '--module', pageDir);
    const page = await open(pathToFileURL(html).href + '?test=1');
    const s = await step(page, 5);
    const held = await page.evaluate(() => ({ movie: !!window.tutorvaneEmbedded.movie, wasm: !!window.tutorvaneEmbedded.wasm }));
    r.check('single file: plays, and the embedded movie and module are let go', s.slide === 0 && !held.movie && !held.wasm,
      JSON.stringify(held));
    await page.context().close();
  });
} catch (e) {
  r.check('browser run', false, e.message.split('\n')[0]);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
r.done();
