// The web player in a real browser: Debian's chromium, headless, driven by
// playwright-core. Serves the page folder of the web build on 127.0.0.1,
// opens it, presses the start button, waits until the canvas shows the
// movie, answers the demo's first step (a click on File, as
// demo/walkthrough.script does) and checks that the movie takes the answer
// and plays on.
//
//   node web/tests/browser-smoke.mjs [PAGE_DIR]
//
// PAGE_DIR (default build/web/page) holds index.html, the module and
// movie.udm (the demo). Every wait polls for what must be seen, bounded by
// a timeout, so a fault fails instead of hanging.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const pageDir = path.resolve(process.argv[2] || path.join(root, 'build', 'web', 'page'));
const browserPath = process.env.TV_CHROMIUM || '/usr/bin/chromium';
const waitMs = 30000;

// The learner's input of demo/walkthrough.script: "@TICK verb ARGS" lines
// (click X Y, type TEXT, enter, key CODE [ctrl|shift|alt]).
function readScript(file) {
  const events = [];
  for (const raw of fs.readFileSync(file, 'utf8').split('\n')) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    const m = /^@(\d+)\s+(\w+)\s*(.*)$/.exec(line);
    if (!m) throw new Error(`${file}: cannot read "${line}"`);
    events.push({ tick: Number(m[1]), verb: m[2], args: m[3] });
  }
  return events.sort((a, b) => a.tick - b.tick);
}
const walkthrough = readScript(path.join(root, 'demo', 'walkthrough.script'));
const firstClick = walkthrough.find((e) => e.verb === 'click');
if (!firstClick) {
  console.error('browser-smoke: demo/walkthrough.script has no click');
  process.exit(1);
}

for (const f of ['index.html', 'player.js', 'tutorvane.js', 'tutorvane.wasm', 'movie.udm']) {
  if (!fs.existsSync(path.join(pageDir, f))) {
    console.error(`browser-smoke: ${path.join(pageDir, f)} is missing (make web builds the page; movie.udm is the demo)`);
    process.exit(1);
  }
}
if (!fs.existsSync(browserPath)) {
  console.error(`browser-smoke: no browser at ${browserPath} (apt-get install chromium)`);
  process.exit(1);
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.udm': 'application/octet-stream',
};
// A file that is no movie at all, served beside the page.
const notAMovie = Buffer.from('This is not a movie, only text in a file named like one.\n'.repeat(40));
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (name === '/not-a-movie.udm') {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
    res.end(notAMovie);
    return;
  }
  const file = path.join(pageDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end('not found');
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const results = [];
let failed = false;
function check(name, ok, detail) {
  results.push(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failed = true;
  return ok;
}

// The chromium sandbox cannot start as root.
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: browserPath, headless: true, args });
const consoleLines = [];
try {
  const page = await browser.newPage();
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`pageerror: ${e.message}`));
  const state = () => page.evaluate(() => window.tutorvane.state());

  const t0 = Date.now();
  await page.goto(base);
  await page.waitForSelector('#start:not([disabled])', { timeout: waitMs });
  const tReady = Date.now();
  check('module and movie loaded, start button enabled', true);
  await page.click('#start');
  const tStart = Date.now();
  await page.waitForFunction(() => window.tutorvane.started || window.tutorvane.problem, null, { timeout: waitMs });
  const problem = await page.evaluate(() => window.tutorvane.problem);
  if (!check('the movie starts', !problem, problem)) throw new Error('not started');

  // Not blank: the canvas holds more than one colour.
  await page.waitForFunction(() => {
    const c = document.getElementById('movie');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 4; i < d.length; i += 4)
      if (d[i] !== d[0] || d[i + 1] !== d[1] || d[i + 2] !== d[2]) return true;
    return false;
  }, null, { timeout: waitMs, polling: 50 });
  results.push(`     (ready ${tReady - t0} ms after the page was opened; first picture ${Date.now() - tStart} ms after start)`);
  const size = await page.evaluate(() => [document.getElementById('movie').width, document.getElementById('movie').height]);
  check('the canvas shows the movie', size[0] === 800 && size[1] === 600, `canvas ${size[0]}x${size[1]}`);

  // The frame clock runs on the browser's timers; the script's ticks are
  // frame steps, which the page counts (a tick dropped is never run, so
  // counting run ticks keeps the script's timing in the movie's terms).
  const box = await page.locator('#movie').boundingBox();
  const atTick = (t) => page.waitForFunction((t) => window.tutorvane.state().ticks >= t, t,
    { timeout: waitMs, polling: 10 });
  // Real input: the mouse at the movie's point (the canvas is 1:1), keys
  // to the focused canvas.
  const apply = async (ev) => {
    const a = ev.args.split(/\s+/);
    if (ev.verb === 'click') {
      await page.mouse.click(box.x + Number(a[0]), box.y + Number(a[1]));
    } else if (ev.verb === 'move') {
      await page.mouse.move(box.x + Number(a[0]), box.y + Number(a[1]));
    } else if (ev.verb === 'type') {
      await page.keyboard.type(ev.args);
    } else if (ev.verb === 'enter') {
      await page.keyboard.press('Enter');
    } else if (ev.verb === 'key') {
      const code = Number(a[0]);
      const key = code >= 65 && code <= 90 ? 'Key' + String.fromCharCode(code)
        : code >= 48 && code <= 57 ? 'Digit' + String.fromCharCode(code) : { 13: 'Enter', 32: 'Space' }[code];
      if (!key) throw new Error(`no key for code ${code}`);
      const mods = a.slice(1).map((m) => ({ ctrl: 'Control', shift: 'Shift', alt: 'Alt' })[m]).filter(Boolean);
      await page.keyboard.press([...mods, key].join('+'));
    } else {
      throw new Error(`the script's verb ${ev.verb} is not played here`);
    }
  };

  // The first step waits for its answer.
  await atTick(firstClick.tick);
  const before = await state();
  check('the first step waits', before.score === 0 && before.playing, JSON.stringify(before));
  await apply(firstClick);

  // The answer counts and play goes on past the hold: the next part starts
  // from its first frame and moves on.
  await page.waitForFunction(() => {
    const s = window.tutorvane.state();
    return s.score === 1 && s.frame >= 20 && s.frame < 140;
  }, null, { timeout: waitMs, polling: 20 });
  const after = await state();
  check('the click answers the step and play goes on', after.score === 1 && after.playing, JSON.stringify(after));

  // The browser's menu never opens over the movie.
  const menuKept = await page.evaluate(() => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    return !document.getElementById('movie').dispatchEvent(e);
  });
  check('no context menu over the movie', menuKept);

  // The rest of the walkthrough: every answer right, the movie pauses at
  // its end with the full score.
  for (const ev of walkthrough.slice(walkthrough.indexOf(firstClick) + 1)) {
    await atTick(ev.tick);
    await apply(ev);
  }
  await page.waitForFunction(() => window.tutorvane.state().paused, null, { timeout: waitMs, polling: 20 });
  const end = await state();
  check('the whole walkthrough: score 5, paused at the end', end.score === 5 && end.paused, JSON.stringify(end));
  results.push(`     (${end.ticks} ticks run, ${end.ticksDropped} dropped)`);

  // Movies that cannot be played show why, in the page: one the server
  // does not have (before the start button), one that is no movie (the
  // engine's reason, once started).
  const shown = async (query, clickStart) => {
    const p = await browser.newPage();
    await p.goto(base + query);
    if (clickStart) {
      await p.waitForSelector('#start:not([disabled])', { timeout: waitMs });
      await p.click('#start');
    }
    await p.waitForSelector('#problem', { state: 'visible', timeout: waitMs });
    const text = await p.textContent('#problem');
    const canvasShown = await p.isVisible('#movie');
    await p.close();
    return { text, canvasShown };
  };
  const missing = await shown('?movie=missing.udm', false);
  check('a movie the server lacks: its reason in the page', /missing\.udm/.test(missing.text) && /404/.test(missing.text)
    && !missing.canvasShown, missing.text);
  const bad = await shown('?movie=not-a-movie.udm', true);
  check('a file that is no movie: the player\'s reason in the page', /^not-a-movie\.udm: /.test(bad.text) && !bad.canvasShown,
    bad.text);
} catch (e) {
  check('browser run', false, e.message.split('\n')[0]);
} finally {
  await browser.close();
  server.close();
}
for (const line of results) console.log(line);
if (failed && consoleLines.length) console.log('page console:\n  ' + consoleLines.slice(-20).join('\n  '));
const nFailed = results.filter((l) => l.startsWith('FAIL')).length;
const nPassed = results.filter((l) => l.startsWith('ok')).length;
console.log(`browser-smoke: ${nPassed} passed, ${nFailed} failed`);
process.exit(failed ? 1 : 0);
