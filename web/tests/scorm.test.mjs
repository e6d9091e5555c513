// The SCORM packages inside a test learning platform: `tutorvane-tool pack
// --scorm 1.2|2004` of the demo, unpacked beside an LMS page that gives the
// package's frame scorm-again's run-time (Scorm12API as window.API,
// Scorm2004API as window.API_1484_11), in headless chromium.
//
//   node web/tests/scorm.test.mjs
//
// For each edition: the demo's walkthrough answered with real input leaves
// the platform holding the score 5 of 5, the five answers as interactions,
// the status (1.2 passed; 2004 completed and passed), the session time and
// the exit of a finished attempt; a learner who leaves after two answers
// leaves suspend data, exit "suspend" and an incomplete status, and coming
// back with that data is offered the place, and, accepting it, ends with 5
// of 5 again. The page runs in its test mode (the clock stepped as render
// steps it), so the input meets the movie where the script means it to.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import zlib from 'node:zlib';
import { deepStrictEqual } from 'node:assert';
import { execFileSync } from 'node:child_process';
import { root, pageDir, toolPath, waitMs, serve, launch, readScript, applyEvent, report } from './lib.mjs';

const r = report('scorm');
const movie = path.join(pageDir, 'movie.udm');
const scormAgain = path.join(root, 'web', 'node_modules', 'scorm-again', 'dist');
for (const [what, file] of [['the page folder', path.join(pageDir, 'scorm.js')], ['the demo movie', movie],
  ['tutorvane-tool', toolPath], ['scorm-again (npm install in web/)', path.join(scormAgain, 'scorm12.js')]]) {
  if (!fs.existsSync(file)) {
    r.check(what, false, `${file} is missing`);
    r.done();
  }
}
const walkthrough = readScript(path.join(root, 'demo', 'walkthrough.script'));
// The learner who leaves midway does after the second answer: the name
// typed and Enter.
const leaveAfter = walkthrough.findIndex((e) => e.verb === 'enter');

// ---- the adapter alone, in a window of our own making (node's vm): the
// API found where the standard puts it, the place's encoding, the score's
// scale, errors, the end of the session.

// A run-time API that records its calls; `fail` maps an element (its
// indices written as .n.) to the error code its SetValue gives, `throws`
// lists calls that throw.
function fakeApi(edition, options = {}) {
  const is12 = edition === '1.2';
  const calls = [], values = { ...(options.values || {}) };
  let error = '0';
  const api = {};
  const named = is12
    ? { LMSInitialize: 'init', LMSFinish: 'finish', LMSGetValue: 'get', LMSSetValue: 'set', LMSCommit: 'commit' }
    : { Initialize: 'init', Terminate: 'finish', GetValue: 'get', SetValue: 'set', Commit: 'commit' };
  for (const [name, what] of Object.entries(named)) {
    api[name] = (...args) => {
      calls.push([what, ...args]);
      error = '0';
      if ((options.throws || []).includes(what)) throw new Error('the platform fell over');
      if (what === 'set') {
        const code = (options.fail || {})[args[0].replace(/\.\d+\./g, '.n.')];
        if (code) { error = code; return 'false'; }
        values[args[0]] = args[1];
      }
      if (what === 'get') {
        if (!(args[0] in values)) { error = is12 ? '0' : '403'; return ''; }
        return values[args[0]];
      }
      return 'true';
    };
  }
  api[is12 ? 'LMSGetLastError' : 'GetLastError'] = () => error;
  api[is12 ? 'LMSGetErrorString' : 'GetErrorString'] = (c) => `error ${c}`;
  api[is12 ? 'LMSGetDiagnostic' : 'GetDiagnostic'] = () => '';
  return { api, calls, values };
}

// Runs the adapter in a frame of the given chain. `where` places the API:
// 'up' (N frames above), 'opener' (in the opener's parent), 'none', or
// 'foreign' (a parent of another origin, whose properties throw).
const adapterSource = fs.readFileSync(path.join(root, 'web', 'page', 'scorm.js'), 'utf8');
function runAdapter(edition, where, api, depth = 3) {
  const lines = [];
  const say = (kind) => (...a) => lines.push(`${kind}: ${a.join(' ')}`);
  const frame = (parent) => { const w = { opener: null }; w.parent = parent || w; w.top = parent ? parent.top : w; return w; };
  let top = frame(null);
  let win = top;
  for (let i = 0; i < depth; i++) win = frame(win);
  if (where === 'up') top.API = top.API_1484_11 = api;
  if (where === 'opener') {
    const opener = frame(frame(null));
    opener.parent.API = opener.parent.API_1484_11 = api;
    top.opener = opener;
  }
  if (where === 'foreign') {
    const foreign = new Proxy({}, { get() { throw new Error('a frame of another origin'); } });
    win.parent = foreign;
  }
  const listeners = [];
  Object.assign(win, {
    document: { currentScript: { getAttribute: (n) => (n === 'data-scorm' ? edition : null) } },
    console: { info: say('info'), warn: say('warn'), error: say('error'), log: say('log') },
    addEventListener: (type, fn) => listeners.push([type, fn]),
    setTimeout, Date, JSON, Math, Object, String, Number, Array, isNaN, parseInt,
    tutorvane: { state: () => ({ slide: 1, sessionScore: 0 }) },
  });
  win.window = win;
  vm.runInNewContext(adapterSource, win);
  return { hooks: win.tutorvaneHooks, lines, fire: (type) => listeners.filter((l) => l[0] === type).forEach((l) => l[1]()) };
}

function resumeText(answers) {
  return JSON.stringify({ version: 1, movies: { '0a1b2c': { slide: 4, time_spent: 123456, saved: 1767500000000,
    answers } } });
}
const answer = (n, points) => ({ slide: n % 7, handle: 100 + n, correct: points > 0, t: 1000 * n, points });

for (const edition of ['1.2', '2004']) {
  const is12 = edition === '1.2';
  const tag = `adapter ${edition}`;
  // Where the API is: found up the chain and in the opener; not found (and
  // said once), not reachable past a foreign frame.
  for (const [where, depth, found] of [['up', 0, true], ['up', 5, true], ['opener', 2, true], ['none', 4, false],
    ['foreign', 2, false]]) {
    const fake = fakeApi(edition);
    const run = runAdapter(edition, where, fake.api, depth);
    const said = run.lines.filter((l) => /no SCORM .* API/.test(l));
    r.check(`${tag}: the API ${where}, ${depth} frames down: ${found ? 'found' : 'standalone, said once'}`,
      found ? !!run.hooks && fake.calls[0][0] === 'init' : !run.hooks && fake.calls.length === 0 && said.length === 1,
      run.lines.join(' | '));
  }

  // The place, through suspend data: back as the same JSON; in 1.2's 4096
  // characters the answers that gave no points go first.
  {
    const fake = fakeApi(edition);
    const { hooks } = runAdapter(edition, 'up', fake.api);
    const cases = [
      ['a few answers', resumeText([answer(1, 1), answer(2, 0), { ...answer(3, 2), slide: null }]), (back, text) => {
        deepStrictEqual(JSON.parse(back), JSON.parse(text));
      }],
      ['another shape, kept as it is', '{"something": "else"}', (back, text) => { deepStrictEqual(back, text); }],
      ['more answers than fit', resumeText(Array.from({ length: 3000 }, (_, n) => answer(n, n % 3 ? 0 : 1))), (back, text) => {
        const kept = JSON.parse(back).movies['0a1b2c'].answers;
        const all = JSON.parse(text).movies['0a1b2c'].answers;
        if (is12) {
          // The earliest of the answers that gave points, as many as fit.
          if (kept.length < 200) throw new Error(`only ${kept.length} answers kept`);
          deepStrictEqual(kept, all.filter((a) => a.points > 0).slice(0, kept.length));
        } else {
          deepStrictEqual(kept, all);
        }
      }],
    ];
    for (const [what, text, same] of cases) {
      hooks.store.save(text);
      const data = fake.values['cmi.suspend_data'];
      let ok = data.length > 0 && data.length <= (is12 ? 4096 : 64000), why = `${data.length} characters`;
      try { same(hooks.store.load(), text); } catch (e) { ok = false; why = e.message.split('\n')[0]; }
      r.check(`${tag}: the place, ${what}`, ok, why);
    }
    hooks.store.save('x'.repeat(70000));
    r.check(`${tag}: a place that cannot fit is not kept`, fake.values['cmi.suspend_data'] === '' &&
      hooks.store.load() === null);
    hooks.store.save(null);
    r.check(`${tag}: save(null) forgets the place`, fake.values['cmi.suspend_data'] === '' && hooks.store.load() === null);
  }

  // The score: 1.2 takes 0 to 100, so a total above 100 is scaled there.
  for (const [max, score, raw, shownMax, scaled] of [[5, 3, '3', '5', '0.6'], [250, 125, is12 ? '50' : '125',
    is12 ? '100' : '250', '0.5'], [300, 100, is12 ? '33.3333' : '100', is12 ? '100' : '300', '0.3333']]) {
    const fake = fakeApi(edition);
    const { hooks } = runAdapter(edition, 'up', fake.api);
    hooks.onStart({ movie: 'm.udm', title: 'm', slides: 3, scoring: true, scoreMax: max, passMark: max / 2, resumed: false });
    hooks.onAnswer({ slide: 0, handle: 7, kind: 'click', correct: true, points: score, t: 10, sessionScore: score,
      scoreMax: max, answer: '' });
    const v = (k) => fake.values[(is12 ? 'cmi.core.score.' : 'cmi.score.') + k];
    r.check(`${tag}: ${score} of ${max} reported as ${raw} of ${shownMax}`, v('raw') === raw && v('min') === '0' &&
      v('max') === shownMax && (is12 ? v('scaled') === undefined : v('scaled') === scaled),
      `${v('raw')} of ${v('max')}, scaled ${v('scaled')}`);
  }

  // A movie that does not score: completed, no score, no success.
  {
    const fake = fakeApi(edition);
    const { hooks } = runAdapter(edition, 'up', fake.api);
    hooks.onStart({ movie: 'm.udm', title: 'm', slides: 3, scoring: false, scoreMax: 0, passMark: 0, resumed: false });
    hooks.onEnd({ score: 0, passed: null, answers: [] });
    hooks.onLeave({ atEnd: true });
    const status = fake.values[is12 ? 'cmi.core.lesson_status' : 'cmi.completion_status'];
    r.check(`${tag}: a movie without scoring ends completed, without a score`, status === 'completed' &&
      !Object.keys(fake.values).some((k) => /score/.test(k)) && fake.values['cmi.success_status'] === undefined,
      JSON.stringify(fake.values));
  }

  // Errors: each looked up, logged once, never thrown into the page; the
  // session ends once, whatever calls it.
  {
    const fake = fakeApi(edition, { fail: { 'cmi.interactions.n.type': '351' } });
    const run = runAdapter(edition, 'up', fake.api);
    const { hooks } = run;
    hooks.onStart({ movie: 'm.udm', title: 'm', slides: 3, scoring: true, scoreMax: 2, passMark: 2, resumed: false });
    for (let n = 0; n < 3; n++)
      hooks.onAnswer({ slide: 1, handle: 9, kind: 'text', correct: n === 2, points: n === 2 ? 2 : 0, t: n, sessionScore: n === 2 ? 2 : 0,
        scoreMax: 2, answer: 'typed' });
    const warned = run.lines.filter((l) => /interactions\.\d+\.type/.test(l) && /351/.test(l));
    r.check(`${tag}: an error of every answer logged once`, warned.length === 1, run.lines.join(' | '));
    run.fire('pagehide');
    hooks.onLeave({ atEnd: false });
    hooks.onClose();
    const finishes = fake.calls.filter((c) => c[0] === 'finish').length;
    r.check(`${tag}: left early: exit suspend, terminated once`, finishes === 1 &&
      fake.values[is12 ? 'cmi.core.exit' : 'cmi.exit'] === 'suspend' &&
      fake.values[is12 ? 'cmi.core.lesson_status' : 'cmi.completion_status'] === 'incomplete' &&
      /^slide2-handle9$/.test(fake.values['cmi.interactions.2.id']) &&
      fake.values[`cmi.interactions.2.${is12 ? 'student_response' : 'learner_response'}`] === 'typed' &&
      fake.values['cmi.interactions.0.result'] === (is12 ? 'wrong' : 'incorrect'), JSON.stringify(fake.values));

    const throwing = fakeApi(edition, { throws: ['commit'] });
    const t = runAdapter(edition, 'up', throwing.api);
    let thrown = null;
    try {
      t.hooks.onStart({ movie: 'm.udm', title: 'm', slides: 3, scoring: true, scoreMax: 2, passMark: 2, resumed: false });
      t.hooks.onAnswer({ slide: 1, handle: 9, kind: 'key', correct: true, points: 2, t: 5, sessionScore: 2, scoreMax: 2, answer: '' });
    } catch (e) {
      thrown = e;
    }
    r.check(`${tag}: an API that throws does not stop the page`, !thrown &&
      t.lines.filter((l) => /fell over/.test(l)).length === 1, thrown ? thrown.message : t.lines.join(' | '));
  }
}

// ---- the package, unpacked as a platform unpacks it

function unzip(buf, dir) {
  const end = buf.length - 22;
  if (buf.readUInt32LE(end) !== 0x06054b50) throw new Error('no zip end record');
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const names = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(at) !== 0x02014b50) throw new Error('bad central directory entry');
    const method = buf.readUInt16LE(at + 10), csize = buf.readUInt32LE(at + 20), usize = buf.readUInt32LE(at + 24);
    const nlen = buf.readUInt16LE(at + 28), xlen = buf.readUInt16LE(at + 30), clen = buf.readUInt16LE(at + 32);
    const local = buf.readUInt32LE(at + 42);
    const name = buf.toString('utf8', at + 46, at + 46 + nlen);
    at += 46 + nlen + xlen + clen;
    const start = local + 30 + buf.readUInt16LE(local + 26) + buf.readUInt16LE(local + 28);
    const body = buf.subarray(start, start + csize);
    const data = method === 8 ? zlib.inflateRawSync(body) : Buffer.from(body);
    if (data.length !== usize) throw new Error(`${name}: ${data.length} bytes, the directory says ${usize}`);
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, data);
    names.push(name);
  }
  return names;
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-scorm-'));
const editions = {
  '1.2': { lib: 'scorm12.js', api: 'API', ctor: 'Scorm12API', finish: 'LMSFinish', commit: 'LMSCommit' },
  '2004': { lib: 'scorm2004.js', api: 'API_1484_11', ctor: 'Scorm2004API', finish: 'Terminate', commit: 'Commit' },
};
for (const [edition, e] of Object.entries(editions)) {
  const dir = path.join(tmp, edition.replace('.', ''));
  fs.mkdirSync(dir);
  const zip = path.join(tmp, `demo-${edition}.zip`);
  execFileSync(toolPath, ['pack', movie, '--scorm', edition, '-o', zip, '--module', pageDir, '--title', 'The demo'],
    { stdio: 'pipe', timeout: 120000, env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  e.files = unzip(fs.readFileSync(zip), path.join(dir, 'package'));
  // The platform: the run-time API before the frame loads; every call
  // recorded; the CMI it starts from in the address's fragment (a
  // learner coming back).
  fs.writeFileSync(path.join(dir, 'lms.html'), `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Test LMS ${edition}</title><link rel="icon" href="data:,">
<script src="/scorm-again/${e.lib}"></script>
<script>
  window.lmsCalls = [];
  var api = new ${e.ctor}({ autocommit: false, logLevel: 5 });
  var initial = location.hash ? JSON.parse(decodeURIComponent(location.hash.slice(1))) : null;
  if (initial) api.loadFromJSON(initial, '');
  var lastError = api.${edition === '1.2' ? 'LMSGetLastError' : 'GetLastError'}.bind(api);
  ${JSON.stringify(edition === '1.2' ? ['LMSInitialize', 'LMSFinish', 'LMSGetValue', 'LMSSetValue', 'LMSCommit']
    : ['Initialize', 'Terminate', 'GetValue', 'SetValue', 'Commit'])}.forEach(function (name) {
    var f = api[name];
    api[name] = function () {
      var result = f.apply(api, arguments);
      var code = String(lastError());
      window.lmsCalls.push({ name: name, args: [].slice.call(arguments).map(String), result: String(result), error: code });
      return result;
    };
  });
  window.${e.api} = api;
  window.lmsCmi = function () { return JSON.parse(JSON.stringify(api.cmi)); };
</script></head>
<body style="margin:0">
<iframe id="sco" src="package/index.html?test=1" style="position:fixed;left:0;top:0;width:100%;height:100%;border:0"></iframe>
</body></html>
`);
}

const server = await serve(tmp, { '/scorm-again/': { dir: scormAgain } });
const browser = await launch();

// The frame's page as lib.mjs's helpers take a page: its state from the
// frame, the mouse and keys from the top page (the frame fills it from the
// top left corner, so their coordinates agree).
function inFrame(page, frame) {
  return {
    evaluate: (fn, arg) => frame.evaluate(fn, arg),
    waitForFunction: (fn, arg, o) => frame.waitForFunction(fn, arg, o),
    locator: (s) => frame.locator(s),
    mouse: page.mouse,
    keyboard: page.keyboard,
    viewportSize: () => page.viewportSize(),
  };
}

const until = (target, fn, arg) => target.waitForFunction(fn, arg, { timeout: waitMs, polling: 20 });
const step = (frame, n) => frame.evaluate((k) => window.tutorvane.test.step(k), n);

async function openLms(edition, initialCmi) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  r.watch(page);
  const hash = initialCmi ? '#' + encodeURIComponent(JSON.stringify(initialCmi)) : '';
  await page.goto(`${server.base}${edition.replace('.', '')}/lms.html${hash}`, { timeout: waitMs });
  const frame = await (await page.waitForSelector('#sco', { timeout: waitMs })).contentFrame();
  await until(frame, () => window.tutorvane && (window.tutorvane.ready || window.tutorvane.problem));
  const problem = await frame.evaluate(() => window.tutorvane.problem);
  if (problem) throw new Error(`the package cannot play the movie: ${problem}`);
  return { context, page, frame, player: inFrame(page, frame) };
}

async function start(lms) {
  await lms.frame.click('#start', { timeout: waitMs });
  await until(lms.frame, () => window.tutorvane.started || window.tutorvane.problem);
  const problem = await lms.frame.evaluate(() => window.tutorvane.problem);
  if (problem) throw new Error(`the movie does not start: ${problem}`);
  await step(lms.frame, 0);
}

// Plays EVENTS at their ticks (as render: an event of tick K after K - 1
// steps) and returns the state just before each.
async function playAtTicks(lms, events) {
  const seen = [];
  let s = await lms.frame.evaluate(() => window.tutorvane.state());
  for (const ev of events) {
    const want = Math.max(0, ev.tick - 1);
    if (want > s.ticks) s = await step(lms.frame, want - s.ticks);
    seen.push(s);
    await applyEvent(lms.player, ev);
  }
  return seen;
}

// Plays EVENTS each where the first run met it: on its slide, at its frame
// or later (the resumed movie starts at another tick).
async function playAtPlaces(lms, events, places) {
  for (let i = 0; i < events.length; i++) {
    let s = await step(lms.frame, 0);
    for (let n = 0; !(s.slide === places[i].slide && s.frame >= places[i].frame); n++) {
      if (n > 3000) throw new Error(`slide ${places[i].slide} frame ${places[i].frame} never came (at slide ${s.slide} frame ${s.frame})`);
      s = await step(lms.frame, 1);
    }
    await applyEvent(lms.player, events[i]);
  }
}

// Steps until the movie is at its end and the platform has heard so.
async function playToEnd(lms, finalCall) {
  for (let n = 0; ; n++) {
    const s = await step(lms.frame, 10);
    if (s.atEnd) break;
    if (n > 300) throw new Error(`the movie did not reach its end (slide ${s.slide}, score ${s.sessionScore})`);
  }
  await until(lms.page, (c) => window.lmsCalls.some((x) => x.name === c.name && x.args[0] === c.element && x.args[1] === c.value),
    finalCall);
}

// The learner leaves: the frame's page goes away (pagehide).
async function leave(lms, finish) {
  await lms.page.evaluate(() => { document.getElementById('sco').src = 'about:blank'; });
  await until(lms.page, (f) => window.lmsCalls.some((x) => x.name === f), finish);
  return lms.page.evaluate(() => ({ cmi: window.lmsCmi(), calls: window.lmsCalls }));
}

const sets = (calls, element) => calls.filter((c) => /SetValue$/.test(c.name) && c.args[0] === element).map((c) => c.args[1]);
const last = (calls, element) => sets(calls, element).pop();
const failedCalls = (calls) => calls.filter((c) => c.error !== '0' &&
  !(/GetValue$/.test(c.name) && c.error === '403'));

for (const [edition, e] of Object.entries(editions)) {
  const is12 = edition === '1.2';
  const el = is12
    ? { raw: 'cmi.core.score.raw', min: 'cmi.core.score.min', max: 'cmi.core.score.max', status: 'cmi.core.lesson_status',
        exit: 'cmi.core.exit', time: 'cmi.core.session_time', location: 'cmi.core.lesson_location' }
    : { raw: 'cmi.score.raw', min: 'cmi.score.min', max: 'cmi.score.max', status: 'cmi.completion_status',
        exit: 'cmi.exit', time: 'cmi.session_time', location: 'cmi.location' };
  const tag = `SCORM ${edition}`;
  r.check(`${tag}: the package lists the manifest, the hooked page, the adapter, the module, the licences and the movie`,
    ['imsmanifest.xml', 'index.html', 'scorm.js', 'player.js', 'tutorvane.js', 'tutorvane.wasm', 'movie.udm',
      'licences/README.txt'].every((f) => e.files.includes(f)), e.files.join(' '));

  // ---- the whole walkthrough
  let places = null;
  await r.attempt(`${tag}: the walkthrough`, async () => {
    const lms = await openLms(edition);
    await start(lms);
    places = await playAtTicks(lms, walkthrough);
    const finalStatus = is12 ? { name: 'LMSSetValue', element: el.status, value: 'passed' }
      : { name: 'SetValue', element: 'cmi.success_status', value: 'passed' };
    await playToEnd(lms, finalStatus);
    const s = await lms.frame.evaluate(() => window.tutorvane.state());
    const sessionResults = await lms.frame.evaluate(() => window.tutorvane.results());
    r.check(`${tag}: the movie ends with 5 of 5`, s.sessionScore === 5, JSON.stringify(s));
    const { calls } = await leave(lms, e.finish);
    r.check(`${tag}: initialized once, finished once`,
      calls.filter((c) => c.name === (is12 ? 'LMSInitialize' : 'Initialize')).length === 1 &&
      calls.filter((c) => c.name === e.finish).length === 1 &&
      calls.findIndex((c) => c.name === e.finish) === calls.length - 1, calls.map((c) => c.name).join(' '));
    r.check(`${tag}: score 5 of 5`, last(calls, el.raw) === '5' && last(calls, el.min) === '0' && last(calls, el.max) === '5' &&
      (is12 || last(calls, 'cmi.score.scaled') === '1'),
      `raw ${last(calls, el.raw)} min ${last(calls, el.min)} max ${last(calls, el.max)} scaled ${last(calls, 'cmi.score.scaled')}`);
    if (is12) {
      r.check(`${tag}: lesson_status passed`, last(calls, el.status) === 'passed', sets(calls, el.status).join(' '));
    } else {
      r.check(`${tag}: completed and passed`, last(calls, 'cmi.completion_status') === 'completed' &&
        last(calls, 'cmi.success_status') === 'passed',
        `${sets(calls, 'cmi.completion_status').join(' ')} / ${sets(calls, 'cmi.success_status').join(' ')}`);
    }
    r.check(`${tag}: exit of a finished attempt`, last(calls, el.exit) === (is12 ? '' : 'normal'), last(calls, el.exit));
    const time = last(calls, el.time) || '';
    r.check(`${tag}: session time`, is12 ? /^\d{4}:\d\d:\d\d\.\d\d$/.test(time) : /^PT\d+H\d+M\d+(\.\d\d)?S$/.test(time), time);
    // The answers: one interaction each, with its id, type, result and
    // time; the demo's are a click, the typed name, a key and the quiz.
    const answers = (sessionResults && sessionResults.answers) || [];
    const ids = [], types = [], results = [];
    for (let n = 0; ; n++) {
      const id = last(calls, `cmi.interactions.${n}.id`);
      if (id === undefined) break;
      ids.push(id);
      types.push(last(calls, `cmi.interactions.${n}.type`));
      results.push(last(calls, `cmi.interactions.${n}.result`));
      const when = last(calls, `cmi.interactions.${n}.${is12 ? 'time' : 'timestamp'}`) || '';
      if (!(is12 ? /^\d\d:\d\d:\d\d$/.test(when) : /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/.test(when)))
        r.check(`${tag}: interaction ${n}'s time`, false, when);
    }
    r.check(`${tag}: every answer of the session is an interaction`, answers.length > 0 && ids.length === answers.length &&
      answers.every((a, n) => ids[n] === `slide${a.slide + 1}-handle${a.handle}` &&
        results[n] === (a.correct ? 'correct' : is12 ? 'wrong' : 'incorrect')),
      `${ids.join(' ')} / ${results.join(' ')} against ${JSON.stringify(answers)}`);
    r.check(`${tag}: the answers' types`, types.join(' ') === 'performance fill-in performance choice',
      types.join(' '));
    const typedAt = types.indexOf('fill-in');
    const response = last(calls, `cmi.interactions.${typedAt}.${is12 ? 'student_response' : 'learner_response'}`);
    r.check(`${tag}: the typed answer as the learner's response`, response === 'Quarterly report', response);
    const commits = calls.filter((c) => c.name === e.commit).length;
    r.check(`${tag}: a commit after each answer and at the end`, commits >= 7, `${commits} commits`);
    const failed = failedCalls(calls);
    r.check(`${tag}: every call the platform took without an error`, failed.length === 0,
      failed.slice(0, 3).map((c) => `${c.name}(${c.args.join(', ')}) -> ${c.error}`).join('; '));
    await lms.context.close();
  });

  // ---- leaving midway, and coming back
  let stored = null;
  await r.attempt(`${tag}: leaving after two answers`, async () => {
    const lms = await openLms(edition);
    await start(lms);
    await playAtTicks(lms, walkthrough.slice(0, leaveAfter + 1));
    await step(lms.frame, 5);
    const s = await lms.frame.evaluate(() => window.tutorvane.state());
    r.check(`${tag}: two answers given before leaving`, s.sessionScore === 2, JSON.stringify(s));
    const { cmi, calls } = await leave(lms, e.finish);
    const suspend = last(calls, 'cmi.suspend_data') || '';
    r.check(`${tag}: suspend data kept, within ${is12 ? 4096 : 64000} characters`, suspend.length > 0 &&
      suspend.length <= (is12 ? 4096 : 64000), `${suspend.length} characters`);
    r.check(`${tag}: exit suspend`, last(calls, el.exit) === 'suspend', last(calls, el.exit));
    r.check(`${tag}: incomplete`, last(calls, el.status) === 'incomplete' && (is12 || !last(calls, 'cmi.success_status')),
      `${sets(calls, el.status).join(' ')}`);
    r.check(`${tag}: the score so far, 2 of 5`, last(calls, el.raw) === '2' && last(calls, el.max) === '5', last(calls, el.raw));
    r.check(`${tag}: the location`, /^\d+$/.test(last(calls, el.location) || ''), last(calls, el.location));
    stored = is12
      ? { core: { entry: 'resume', lesson_status: cmi.core.lesson_status, lesson_location: cmi.core.lesson_location,
          score: cmi.core.score }, suspend_data: cmi.suspend_data }
      : { entry: 'resume', completion_status: cmi.completion_status, location: cmi.location, score: cmi.score,
          suspend_data: cmi.suspend_data };
    r.check(`${tag}: the platform holds the suspend data`, stored.suspend_data === suspend, String(stored.suspend_data));
    await lms.context.close();
  });
  if (!stored || !places) continue;
  await r.attempt(`${tag}: coming back`, async () => {
    const lms = await openLms(edition, stored);
    await start(lms);
    await until(lms.frame, () => !document.getElementById('resume').hidden);
    r.check(`${tag}: the place is offered (#resume)`, true);
    await lms.frame.click('#resume-accept', { timeout: waitMs });
    // The slide left is played again from its start, its answer asked
    // again (it counts once), and the rest follows.
    const at = await step(lms.frame, 1);
    const rest = walkthrough.map((ev, n) => n).filter((n) => places[n].slide >= at.slide);
    r.check(`${tag}: resumed on the slide left`, at.slide === places[leaveAfter].slide && rest.length < walkthrough.length,
      `slide ${at.slide}, left on ${places[leaveAfter].slide}`);
    await playAtPlaces(lms, rest.map((n) => walkthrough[n]), rest.map((n) => places[n]));
    const finalStatus = is12 ? { name: 'LMSSetValue', element: el.status, value: 'passed' }
      : { name: 'SetValue', element: 'cmi.success_status', value: 'passed' };
    await playToEnd(lms, finalStatus);
    const s = await lms.frame.evaluate(() => window.tutorvane.state());
    const { calls } = await leave(lms, e.finish);
    r.check(`${tag}: resumed, the movie ends with 5 of 5`, s.sessionScore === 5 && last(calls, el.raw) === '5' &&
      last(calls, el.max) === '5', `session ${s.sessionScore}, platform ${last(calls, el.raw)} of ${last(calls, el.max)}`);
    r.check(`${tag}: resumed, finished`, last(calls, el.exit) === (is12 ? '' : 'normal') &&
      (is12 ? last(calls, el.status) === 'passed' : last(calls, 'cmi.completion_status') === 'completed'),
      `${last(calls, el.exit)} ${last(calls, el.status)}`);
    await lms.context.close();
  });
}

// ---- no platform: the package's page plays standalone and says so once
await r.attempt('no platform', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(`${server.base}12/package/index.html?test=1`, { timeout: waitMs });
  await until(page, () => window.tutorvane && (window.tutorvane.ready || window.tutorvane.problem));
  await page.click('#start', { timeout: waitMs });
  await until(page, () => window.tutorvane.started);
  const s = await page.evaluate(() => window.tutorvane.test.step(50));
  const said = lines.filter((l) => /no SCORM 1\.2 API/.test(l));
  r.check('no platform: the movie plays', s.ticks === 50 && !(await page.evaluate(() => window.tutorvane.problem)), JSON.stringify(s));
  r.check('no platform: said once in the console', said.length === 1, said.join(' | ') || lines.join(' | '));
  await context.close();
});

await browser.close();
await server.close();
fs.rmSync(tmp, { recursive: true, force: true });
r.done();
