// What the web player's browser tests share: a local server for the page
// folder, the browser (Debian's chromium through playwright-core), the
// learner's input of a render script played with real mouse and keys, PNG
// and WAV readers for the desktop's references, and a small reporter.
//
// Each test is a file web/tests/NAME.test.mjs run as `node FILE`, with
//   TV_WEB_PAGE  the page folder (default build/web/page)
//   TV_TOOL      a desktop tutorvane-tool (default build/check/tutorvane-tool)
//   TV_CHROMIUM  the browser (default /usr/bin/chromium)
// It exits 0 when every check passed, 1 otherwise. Every wait is bounded.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const pageDir = path.resolve(process.env.TV_WEB_PAGE || path.join(root, 'build', 'web', 'page'));
export const toolPath = path.resolve(process.env.TV_TOOL || path.join(root, 'build', 'check', 'tutorvane-tool'));
export const browserPath = process.env.TV_CHROMIUM || '/usr/bin/chromium';
// The longest any single wait may take: long enough for a loaded machine
// running an ASan build beside, short enough that a fault fails the run.
export const waitMs = Number(process.env.TV_WAIT_MS || 30000);

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.wasm': 'application/wasm',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.xml': 'application/xml', '.txt': 'text/plain; charset=utf-8',
  '.xsd': 'application/xml', '.zip': 'application/zip', '.udm': 'application/octet-stream',
};
export const mimeType = (name) => types[path.extname(name).toLowerCase()] || 'application/octet-stream';

// A static server on 127.0.0.1 for DIR, on a free port (or `port`). EXTRA maps an address
// path to what it serves instead of DIR's file:
//   Buffer or string content: { '/x.udm': Buffer }   (served with the type its name gives)
//   a folder:                { '/lms/': { dir: '/tmp/lms' } }   (the prefix maps into it)
//   a file:                  { '/a.html': { file: '/tmp/a.html' } }
//   a handler:               { '/api': (req, res) => ... }
export async function serve(dir, extra = {}, port = 0) {
  dir = path.resolve(dir);
  const sendFile = (res, file) => {
    let st;
    try { st = fs.statSync(file); } catch { st = null; }
    if (!st || !st.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': mimeType(file), 'Content-Length': st.size, 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  };
  const inside = (base, name) => {
    const file = path.resolve(base, '.' + path.posix.normalize('/' + name));
    return file === base || file.startsWith(base + path.sep) ? file : null;
  };
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400);
      res.end('bad address');
      return;
    }
    for (const [key, what] of Object.entries(extra)) {
      const prefix = key.endsWith('/');
      if (prefix ? !name.startsWith(key) : name !== key) continue;
      if (typeof what === 'function') return what(req, res);
      if (Buffer.isBuffer(what) || typeof what === 'string') {
        res.writeHead(200, { 'Content-Type': mimeType(key), 'Cache-Control': 'no-store' });
        res.end(what);
        return;
      }
      if (what.file) return sendFile(res, what.file);
      if (what.dir) {
        const rest = name.slice(key.length);
        const file = inside(path.resolve(what.dir), rest === '' ? 'index.html' : rest);
        return file ? sendFile(res, file) : (res.writeHead(404), res.end());
      }
    }
    const file = inside(dir, name === '/' ? 'index.html' : name);
    if (!file) {
      res.writeHead(404);
      res.end('not found');
      return;
    }
    sendFile(res, fs.existsSync(file) && fs.statSync(file).isDirectory() ? path.join(file, 'index.html') : file);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    base,
    server,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(() => resolve()); }),
  };
}

// Headless chromium: the system's, or TV_CHROMIUM. Its sandbox cannot start
// as root; sound may start without a gesture (the tests press start all the
// same, as the learner does).
export async function launch(options = {}) {
  if (!fs.existsSync(browserPath))
    throw new Error(`no browser at ${browserPath} (apt-get install chromium, or set TV_CHROMIUM)`);
  const args = ['--autoplay-policy=no-user-gesture-required', ...(options.args || [])];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Loaded here: the server alone (web/tests/serve.mjs) needs no npm package.
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: browserPath, headless: true, args, timeout: waitMs });
}

// The files a test needs in the page folder, or a clear message of what is
// missing and what makes it.
export function missingPageFiles(dir = pageDir) {
  const need = ['index.html', 'player.js', 'tutorvane.js', 'tutorvane.wasm', 'movie.udm'];
  return need.filter((f) => !fs.existsSync(path.join(dir, f))).map((f) => path.join(dir, f));
}

// ---------------------------------------------------------------------------
// Render scripts: "@TICK VERB ARGS" lines, read as `tutorvane-tool render`
// reads them (blank lines and # comments skipped; events stably sorted by
// tick, so lines of one tick keep their file order).

const buttons = { left: 'left', right: 'right', middle: 'middle' };
const modWords = { shift: 'Shift', ctrl: 'Control', alt: 'Alt' };

export function parseScript(text, name = 'script') {
  const events = [];
  text.split('\n').forEach((raw, i) => {
    const line = raw.replace(/\r$/, '');
    const trimmed = line.replace(/^[ \t]+/, '');
    if (!trimmed || trimmed.startsWith('#')) return;
    const fail = (why) => { throw new Error(`${name}: line ${i + 1}: ${why}`); };
    const m = /^@(\d+)\s+(\S+)(.*)$/.exec(trimmed);
    if (!m) fail(`expected @TICK VERB, found "${trimmed}"`);
    const ev = { tick: Number(m[1]), verb: m[2], line: i + 1, x: 0, y: 0, button: 'left', mods: [], key: 0, text: '' };
    if (ev.verb === 'type') {
      // The rest of the line after one separating blank, as typed.
      ev.text = m[3].slice(1);
      events.push(ev);
      return;
    }
    const words = m[3].trim() ? m[3].trim().split(/\s+/) : [];
    const int = (w) => (/^-?\d+$/.test(w || '') ? Number(w) : NaN);
    const xy = (at) => {
      ev.x = int(words[at]);
      ev.y = int(words[at + 1]);
      return !Number.isNaN(ev.x) && !Number.isNaN(ev.y);
    };
    const mods = (from) => words.slice(from).every((w) => modWords[w] && ev.mods.push(modWords[w]));
    switch (ev.verb) {
      case 'move':
        if (words.length !== 2 || !xy(0)) fail('usage: @K move X Y');
        break;
      case 'down': case 'up':
        if (words.length < 3 || !buttons[words[0]] || !xy(1) || !mods(3)) fail(`usage: @K ${ev.verb} BUTTON X Y [mods]`);
        ev.button = buttons[words[0]];
        break;
      case 'click':
        if (words.length < 2 || words.length > 3 || !xy(0) || (words.length === 3 && !buttons[words[2]]))
          fail('usage: @K click X Y [BUTTON]');
        if (words.length === 3) ev.button = buttons[words[2]];
        break;
      case 'dblclick':
        if (words.length !== 2 || !xy(0)) fail('usage: @K dblclick X Y');
        break;
      case 'key':
        ev.key = int(words[0]);
        if (Number.isNaN(ev.key) || ev.key < 0 || ev.key > 255 || !mods(1)) fail('usage: @K key VK [mods]');
        break;
      case 'enter': case 'leave':
        if (words.length) fail(`usage: @K ${ev.verb}`);
        break;
      default:
        fail(`unknown verb '${ev.verb}'`);
    }
    events.push(ev);
  });
  return events.map((e, i) => [e, i]).sort((a, b) => a[0].tick - b[0].tick || a[1] - b[1]).map((p) => p[0]);
}

export function readScript(file) {
  return parseScript(fs.readFileSync(file, 'utf8'), file);
}

// Windows virtual-key codes as playwright names the key.
export function keyName(vk) {
  if (vk >= 65 && vk <= 90) return 'Key' + String.fromCharCode(vk);
  if (vk >= 48 && vk <= 57) return 'Digit' + String.fromCharCode(vk);
  if (vk >= 96 && vk <= 105) return 'Numpad' + (vk - 96);
  if (vk >= 112 && vk <= 123) return 'F' + (vk - 111);
  const named = {
    8: 'Backspace', 9: 'Tab', 13: 'Enter', 27: 'Escape', 32: 'Space', 33: 'PageUp', 34: 'PageDown', 35: 'End',
    36: 'Home', 37: 'ArrowLeft', 38: 'ArrowUp', 39: 'ArrowRight', 40: 'ArrowDown', 45: 'Insert', 46: 'Delete',
    186: 'Semicolon', 187: 'Equal', 188: 'Comma', 189: 'Minus', 190: 'Period', 191: 'Slash', 192: 'Backquote',
    219: 'BracketLeft', 220: 'Backslash', 221: 'BracketRight', 222: 'Quote',
  };
  if (named[vk]) return named[vk];
  throw new Error(`no key of the browser's for the virtual-key code ${vk}`);
}

// The page point of movie pixel (x, y): through tutorvane.toPage when the
// page has it, else the canvas box at 1:1 (the pixel's centre).
export async function pagePoint(page, x, y) {
  const p = await page.evaluate(([x, y]) => (window.tutorvane && window.tutorvane.toPage
    ? window.tutorvane.toPage(x, y) : null), [x, y]);
  if (p) return p;
  const box = await page.locator('#movie').boundingBox();
  if (!box) throw new Error('the canvas is not shown');
  return { x: box.x + x + 0.5, y: box.y + y + 0.5 };
}

// A point of the page outside the canvas, for the mouse to leave it.
async function outsidePoint(page) {
  const box = await page.locator('#movie').boundingBox();
  const vp = page.viewportSize() || { width: 1280, height: 720 };
  if (box.y + box.height + 2 < vp.height) return { x: box.x + 1, y: box.y + box.height + 1 };
  if (box.x + box.width + 2 < vp.width) return { x: box.x + box.width + 1, y: box.y + 1 };
  if (box.y > 1) return { x: box.x + 1, y: box.y - 1 };
  return { x: Math.max(0, box.x - 1), y: box.y + 1 };
}

// Whether one of the movie's text-entry fields (an HTML text input) has the
// focus.
export const fieldFocused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return !!a && a.tagName === 'INPUT' && (a.type === 'text' || a.type === 'password');
});

// One script event as real input: the mouse at the movie's point, keys and
// text to whatever has the focus (the canvas, or the text-entry field the
// movie shows, an HTML input). Where render's verbs mean less than the keys
// would, it gives only what render gives: `type` and `enter` reach a
// focused field or nothing, and `key` while a field has the focus gives
// only Enter and Backspace to it (render drops other keys there).
export async function applyEvent(page, ev) {
  const at = async () => pagePoint(page, ev.x, ev.y);
  if (ev.verb === 'type' || ev.verb === 'enter' || ev.verb === 'key') {
    const field = await fieldFocused(page);
    if (ev.verb !== 'key' && !field) return;
    if (ev.verb === 'key' && field && ev.key !== 8 && ev.key !== 13) return;
  }
  const withMods = async (fn) => {
    for (const m of ev.mods) await page.keyboard.down(m);
    try { await fn(); } finally { for (const m of [...ev.mods].reverse()) await page.keyboard.up(m); }
  };
  switch (ev.verb) {
    case 'move': { const p = await at(); await page.mouse.move(p.x, p.y); break; }
    case 'click': { const p = await at(); await page.mouse.click(p.x, p.y, { button: ev.button }); break; }
    case 'dblclick': { const p = await at(); await page.mouse.dblclick(p.x, p.y); break; }
    case 'down': case 'up': {
      const p = await at();
      await withMods(async () => {
        await page.mouse.move(p.x, p.y);
        if (ev.verb === 'down') await page.mouse.down({ button: ev.button });
        else await page.mouse.up({ button: ev.button });
      });
      break;
    }
    case 'leave': { const p = await outsidePoint(page); await page.mouse.move(p.x, p.y); break; }
    case 'key': await page.keyboard.press([...ev.mods, keyName(ev.key)].join('+')); break;
    case 'type': await page.keyboard.type(ev.text); break;
    case 'enter': await page.keyboard.press('Enter'); break;
    default: throw new Error(`the script's verb ${ev.verb} is not played here`);
  }
}

export const state = (page) => page.evaluate(() => window.tutorvane.state());

// Plays EVENTS on PAGE (started) with real input, each at its tick.
//
// mode 'live': the page's own clock runs; each event is given once the page
// has run ev.tick - 1 frame steps (render gives it before tick ev.tick), then
// `until` (if given) waits for that many steps.
//
// mode 'test': the page's clock is stepped with tutorvane.test.step as
// render steps its own: an event of tick K is given after K - 1 steps (the
// page takes input between steps as render takes the script's at the next
// tick, after the timers due then and before its frame step), and at each
// tick of `at` (sorted, each > 0) `onTick(tick, state)` is called after that
// step; the run ends at `until` (default the last event's or `at`'s tick).
//
// Returns the last state().
export async function playScript(page, events, options = {}) {
  const mode = options.mode || 'live';
  if (mode === 'live') {
    for (const ev of events) {
      await page.waitForFunction((t) => window.tutorvane.state().ticks >= t, Math.max(0, ev.tick - 1),
        { timeout: waitMs, polling: 5 });
      await applyEvent(page, ev);
    }
    if (options.until)
      await page.waitForFunction((t) => window.tutorvane.state().ticks >= t, options.until, { timeout: waitMs, polling: 10 });
    return state(page);
  }
  if (mode !== 'test') throw new Error(`playScript: no mode ${mode}`);
  const at = [...(options.at || [])].sort((a, b) => a - b);
  const until = options.until ?? Math.max(0, ...events.map((e) => e.tick), ...at);
  let s = await state(page);
  const stepTo = async (tick) => {
    if (tick < s.ticks) throw new Error(`playScript: the page has run ${s.ticks} ticks, past tick ${tick}`);
    if (tick > s.ticks) s = await page.evaluate((n) => window.tutorvane.test.step(n), tick - s.ticks);
    if (s.ticks !== tick) throw new Error(`playScript: stepped to tick ${tick}, the page says ${s.ticks}`);
  };
  // After step T: first the picture of tick T (input given now shows only
  // from the next step on), then the events of tick T + 1 in script order.
  const points = [
    ...at.map((t) => ({ tick: t, order: 0, n: 0 })),
    ...events.map((ev, n) => ({ tick: Math.max(0, ev.tick - 1), order: 1, n, ev })),
  ].sort((a, b) => a.tick - b.tick || a.order - b.order || a.n - b.n);
  for (const p of points) {
    if (p.tick > until) break;
    await stepTo(p.tick);
    if (p.ev) await applyEvent(page, p.ev);
    else if (options.onTick) await options.onTick(p.tick, s);
  }
  await stepTo(until);
  return s;
}

// Opens the page at BASE + QUERY in a new page of BROWSER (a context of its
// own when `context` options are given), collects its console for the
// report, waits for the start button, presses it (unless start: false) and
// waits until the movie started or said why it cannot.
export async function openPlayer(browser, url, options = {}) {
  const context = await browser.newContext(options.context || {});
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.consoleLines.push(`pageerror: ${e.message}`));
  if (options.report) options.report.watch(page);
  await page.goto(url, { timeout: waitMs });
  if (options.start === false) return page;
  await page.waitForFunction(() => window.tutorvane && (window.tutorvane.ready || window.tutorvane.problem), null,
    { timeout: waitMs, polling: 20 });
  const problem = await page.evaluate(() => window.tutorvane.problem);
  if (problem) throw new Error(`the page cannot play the movie: ${problem}`);
  await page.click('#start', { timeout: waitMs });
  await page.waitForFunction(() => window.tutorvane.started || window.tutorvane.problem, null, { timeout: waitMs, polling: 20 });
  const after = await page.evaluate(() => window.tutorvane.problem);
  if (after) throw new Error(`the movie does not start: ${after}`);
  return page;
}

// The canvas's pixels in test mode: { width, height, rgba: Buffer }.
export async function testPicture(page) {
  const p = await page.evaluate(() => window.tutorvane.test.picture());
  return { width: p.width, height: p.height, rgba: Buffer.from(p.rgba, 'base64') };
}

// The canvas as drawn (any mode), read back through a 2D context.
export async function canvasPixels(page) {
  const p = await page.evaluate(() => {
    const c = document.getElementById('movie');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, rgba: btoa(s) };
  });
  return { width: p.width, height: p.height, rgba: Buffer.from(p.rgba, 'base64') };
}

// ---------------------------------------------------------------------------
// The desktop's references: its PNG frames and WAV sound.

// An 8-bit, non-interlaced PNG (grey, grey+alpha, RGB, RGBA or palette) as
// { width, height, rgba: Buffer }.
export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0, palette = null, trns = null;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      depth = data[8]; type = data[9]; interlace = data[12];
    } else if (kind === 'PLTE') palette = data;
    else if (kind === 'tRNS') trns = data;
    else if (kind === 'IDAT') idat.push(data);
    else if (kind === 'IEND') break;
    pos += 12 + len;
  }
  if (depth !== 8 || interlace) throw new Error(`PNG of depth ${depth}${interlace ? ', interlaced' : ''}: not read here`);
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  if (!channels) throw new Error(`PNG colour type ${type}: not read here`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0, j = 0; i < width * height; i++, j += channels) {
    let r, g, b, a = 255;
    if (type === 0) r = g = b = pixels[j];
    else if (type === 4) { r = g = b = pixels[j]; a = pixels[j + 1]; }
    else if (type === 2) { r = pixels[j]; g = pixels[j + 1]; b = pixels[j + 2]; }
    else if (type === 6) { r = pixels[j]; g = pixels[j + 1]; b = pixels[j + 2]; a = pixels[j + 3]; }
    else {
      const k = pixels[j];
      r = palette[k * 3]; g = palette[k * 3 + 1]; b = palette[k * 3 + 2];
      a = trns && k < trns.length ? trns[k] : 255;
    }
    rgba[i * 4] = r; rgba[i * 4 + 1] = g; rgba[i * 4 + 2] = b; rgba[i * 4 + 3] = a;
  }
  return { width, height, rgba };
}

// The samples of a WAV file's data chunk.
export function wavData(buf) {
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WAVE') throw new Error('not a WAV file');
  for (let pos = 12; pos + 8 <= buf.length;) {
    const kind = buf.toString('latin1', pos, pos + 4);
    const len = buf.readUInt32LE(pos + 4);
    if (kind === 'data') return buf.subarray(pos + 8, pos + 8 + len);
    pos += 8 + len + (len & 1);
  }
  throw new Error('the WAV file has no data');
}

// Compares two pictures of one size channel by channel (RGB; alpha left
// out: the canvas is opaque) outside the boxes given ({left, top, width,
// height}). Returns { count, max, box, first } of the pixels differing by
// more than `tolerance`, and the largest difference anywhere outside.
export function comparePictures(a, b, tolerance, boxes = []) {
  if (a.width !== b.width || a.height !== b.height)
    return { sizeDiffers: true, count: a.width * a.height, max: 255, detail: `${a.width}x${a.height} against ${b.width}x${b.height}` };
  const skip = (x, y) => boxes.some((r) => x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height);
  let count = 0, max = 0, first = null;
  let x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const i = (y * a.width + x) * 4;
      const d = Math.max(Math.abs(a.rgba[i] - b.rgba[i]), Math.abs(a.rgba[i + 1] - b.rgba[i + 1]),
        Math.abs(a.rgba[i + 2] - b.rgba[i + 2]));
      if (!d || skip(x, y)) continue;
      if (d > max) max = d;
      if (d > tolerance) {
        count++;
        if (!first) first = { x, y, a: [...a.rgba.subarray(i, i + 4)], b: [...b.rgba.subarray(i, i + 4)] };
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      }
    }
  }
  const detail = count
    ? `${count} pixels differ by more than ${tolerance}/255 (most ${max}) in ${x1 - x0 + 1}x${y1 - y0 + 1}+${x0}+${y0}; first at ${first.x},${first.y}: ${first.a} against ${first.b}`
    : `largest difference ${max}/255`;
  return { count, max, detail };
}

// ---------------------------------------------------------------------------
// The reporter: `check` records one line, `done` prints them all, the
// page consoles watched (on a failure), the closing count line, and exits.

export function report(name) {
  const lines = [];
  const pages = [];
  let passed = 0, failed = 0;
  const r = {
    check(what, ok, detail) {
      lines.push(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
      if (ok) passed++; else failed++;
      console.log(lines[lines.length - 1]);
      return !!ok;
    },
    note(text) {
      lines.push(`     (${text})`);
      console.log(lines[lines.length - 1]);
    },
    watch(page) {
      if (!page.consoleLines) {
        page.consoleLines = [];
        page.on('console', (m) => page.consoleLines.push(`${m.type()}: ${m.text()}`));
        page.on('pageerror', (e) => page.consoleLines.push(`pageerror: ${e.message}`));
      }
      pages.push(page);
    },
    // Runs FN; an exception counts as a failed check WHAT and is not thrown on.
    async attempt(what, fn) {
      try {
        return await fn();
      } catch (e) {
        r.check(what, false, (e && e.message ? e.message : String(e)).split('\n')[0]);
        return undefined;
      }
    },
    get failed() { return failed; },
    done() {
      if (failed) {
        for (const p of pages) {
          // Chromium's advice on canvas read-backs (the tests' own) is left out.
          const lines = (p.consoleLines || []).filter((l) => !/willReadFrequently/.test(l));
          if (lines.length) console.log(`page console (${p.url()}):\n  ` + lines.slice(-20).join('\n  '));
        }
      }
      if (!passed && !failed) {
        console.log(`${name}: FAIL no check ran`);
        failed = 1;
      }
      console.log(`${name}: ${passed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
  return r;
}
