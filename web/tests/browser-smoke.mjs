// The web player in a real browser on its own clock (the page's timers, as
// a learner has it): Debian's chromium, headless, driven by playwright-core.
//
//   node web/tests/browser-smoke.mjs [PAGE_DIR]
//
// PAGE_DIR (default $TV_WEB_PAGE, else build/web/page) holds the page, the
// module and movie.udm (the demo). The demo's walkthrough is played with
// real mouse clicks, keys and typing, each at its tick as the page counts
// frame steps; then the view fitted to a small window and at a device pixel
// ratio of 2, the learner's keys (the key list, pause by Space) and the
// control strip of a movie without a skin. Every wait polls for what must
// be seen and is bounded, so a fault fails instead of hanging.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  root, toolPath, waitMs, serve, launch, readScript, playScript, applyEvent, openPlayer, pagePoint, state,
  missingPageFiles, report,
} from './lib.mjs';

const r = report('browser-smoke');
const pageDir = path.resolve(process.argv[2] || process.env.TV_WEB_PAGE || path.join(root, 'build', 'web', 'page'));
const missing = missingPageFiles(pageDir);
if (missing.length) {
  r.check('the page folder', false, `${missing.join(', ')} missing (make web builds the page; movie.udm is the demo)`);
  r.done();
}
const walkthrough = readScript(path.join(root, 'demo', 'walkthrough.script'));
const firstClick = walkthrough.find((e) => e.verb === 'click');
const typed = walkthrough.find((e) => e.verb === 'type');

// The sample movie (a skin of its own) from the desktop build's writer.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-smoke-'));
let sampleMovie = null;
try {
  const writer = path.join(path.dirname(toolPath), 'tv-make-sample');
  execFileSync(writer, [path.join(tmp, 'sample.udm')], { stdio: 'pipe', timeout: 60000 });
  sampleMovie = path.join(tmp, 'sample.udm');
} catch (e) {
  r.check('the sample movie is written', false, e.message.split('\n')[0]);
}
const server = await serve(pageDir, sampleMovie ? { '/sample.udm': { file: sampleMovie } } : {});
const base = server.base;

// The canvas holds more than one colour.
const notBlank = (page) => page.waitForFunction(() => {
  const c = document.getElementById('movie');
  if (!c || !c.width || !c.height) return false;
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  for (let i = 4; i < d.length; i += 4)
    if (d[i] !== d[0] || d[i + 1] !== d[1] || d[i + 2] !== d[2]) return true;
  return false;
}, null, { timeout: waitMs, polling: 50 });

const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: waitMs, polling: 10 });
const ticksAtLeast = (page, t) => until(page, (t) => window.tutorvane.state().ticks >= t, t);

// The canvas's place in the page and its backing store.
const geometry = (page) => page.evaluate(() => {
  const c = document.getElementById('movie');
  const b = c.getBoundingClientRect();
  return { left: b.left, top: b.top, width: b.width, height: b.height, storeW: c.width, storeH: c.height,
    dpr: window.devicePixelRatio, vw: window.innerWidth, vh: window.innerHeight };
});

// The first step of the walkthrough (a click on File) answered through
// the view, whatever its scale: score 1 and play going on.
async function answerFirstStep(page) {
  await playScript(page, [firstClick], { mode: 'live' });
  await until(page, () => {
    const s = window.tutorvane.state();
    return s.score === 1 && s.frame >= 20 && s.frame < 140;
  });
  return state(page);
}

const browser = await launch();
try {
  // --- the whole walkthrough, real clock ------------------------------------
  await r.attempt('the walkthrough', async () => {
    const t0 = Date.now();
    const page = await openPlayer(browser, base, { report: r, context: { viewport: { width: 1000, height: 900 } } });
    const tStart = Date.now();
    r.check('the movie starts', true);
    await notBlank(page);
    r.note(`first picture ${Date.now() - tStart} ms after start, ${Date.now() - t0} ms after the page was opened`);

    await ticksAtLeast(page, firstClick.tick - 1);
    const before = await state(page);
    r.check('the first step waits', before.score === 0 && before.playing, JSON.stringify(before));
    const after = await answerFirstStep(page);
    r.check('the click answers the step and play goes on', after.score === 1 && after.playing, JSON.stringify(after));

    const menuKept = await page.evaluate(() => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      return !document.getElementById('movie').dispatchEvent(e);
    });
    r.check('no context menu over the movie', menuKept);

    for (const ev of walkthrough.slice(walkthrough.indexOf(firstClick) + 1)) {
      if (ev === typed) {
        // The text step: the movie's field is an HTML input with the focus,
        // placed over the field's box, and takes what the learner types.
        await ticksAtLeast(page, ev.tick - 1);
        const field = await page.evaluate(() => {
          const a = document.activeElement;
          if (!a || a.tagName !== 'INPUT') return { focused: a ? a.tagName + (a.id ? '#' + a.id : '') : 'nothing' };
          const b = a.getBoundingClientRect();
          return { input: true, left: b.left, top: b.top, width: b.width, height: b.height };
        });
        r.check('the text step shows an HTML input with the focus', field.input, JSON.stringify(field));
        if (field.input) {
          // The demo's field is at (262, 352), 268x20 in the movie.
          const tl = await pagePoint(page, 262, 352);
          const near = Math.abs(field.left - tl.x) < 4 && Math.abs(field.top - tl.y) < 4;
          r.check('the input lies over the movie\'s field', near,
            `input at ${field.left.toFixed(1)},${field.top.toFixed(1)}, field at ${tl.x.toFixed(1)},${tl.y.toFixed(1)}`);
        }
        await applyEvent(page, ev);
        const value = await page.evaluate(() => document.activeElement && document.activeElement.value);
        r.check('the input holds what was typed', value === ev.text, JSON.stringify(value));
        continue;
      }
      await playScript(page, [ev], { mode: 'live' });
    }
    await until(page, () => window.tutorvane.state().paused);
    const end = await state(page);
    r.check('the whole walkthrough: score 5, paused at the end', end.score === 5 && end.paused, JSON.stringify(end));
    r.note(`${end.ticks} ticks run, ${end.ticksDropped} dropped`);
    await page.context().close();
  });

  // --- the view fitted to a small window ------------------------------------
  await r.attempt('a small window', async () => {
    const page = await openPlayer(browser, base, { report: r, context: { viewport: { width: 640, height: 480 } } });
    await notBlank(page);
    const g = await geometry(page);
    const fits = g.left >= 0 && g.top >= 0 && g.left + g.width <= g.vw + 0.5 && g.top + g.height <= g.vh + 0.5;
    r.check('640x480: the 800x600 movie is scaled to fit the window', fits && g.width < 800
      && Math.abs(g.width / g.height - 800 / 600) < 0.01, JSON.stringify(g));
    r.check('640x480: the backing store is the CSS size at ratio 1',
      Math.abs(g.storeW - g.width) <= 1 && Math.abs(g.storeH - g.height) <= 1, JSON.stringify(g));
    const p0 = await pagePoint(page, 0, 0), p1 = await pagePoint(page, 799, 599);
    const scale = (p1.x - p0.x) / 799;
    r.check('640x480: toPage maps the movie onto the canvas', Math.abs(scale - g.width / 800) < 0.01
      && p0.x >= g.left && p1.x <= g.left + g.width && p0.y >= g.top && p1.y <= g.top + g.height,
      `(0,0) at ${p0.x.toFixed(1)},${p0.y.toFixed(1)}, (799,599) at ${p1.x.toFixed(1)},${p1.y.toFixed(1)}`);
    const s = await answerFirstStep(page);
    r.check('640x480: the click through the view answers the first step', s.score === 1, JSON.stringify(s));
    await page.context().close();
  });

  // --- a device pixel ratio of 2 ---------------------------------------------
  await r.attempt('device pixel ratio 2', async () => {
    const page = await openPlayer(browser, base,
      { report: r, context: { viewport: { width: 1000, height: 900 }, deviceScaleFactor: 2 } });
    await notBlank(page);
    const g = await geometry(page);
    r.check('ratio 2: the backing store is twice the CSS size', g.dpr === 2
      && Math.abs(g.storeW - 2 * g.width) <= 2 && Math.abs(g.storeH - 2 * g.height) <= 2, JSON.stringify(g));
    const s = await answerFirstStep(page);
    r.check('ratio 2: the click through the view answers the first step', s.score === 1, JSON.stringify(s));
    await page.context().close();
  });

  // --- the learner's keys: the key list, pause by Space -----------------------
  await r.attempt('the learner\'s keys', async () => {
    const page = await openPlayer(browser, base, { report: r, context: { viewport: { width: 1000, height: 900 } } });
    await notBlank(page);
    await page.keyboard.press('F1');
    await page.waitForSelector('#keys', { state: 'visible', timeout: waitMs });
    const keysText = await page.textContent('#keys');
    r.check('F1 shows the key list', /Space/.test(keysText) && /pause/i.test(keysText),
      keysText.replace(/\s+/g, ' ').trim().slice(0, 100));
    // The list goes again (Escape or F1), and the keys reach the page again.
    await page.keyboard.press('Escape');
    if (await page.isVisible('#keys')) await page.keyboard.press('F1');
    await page.waitForSelector('#keys', { state: 'hidden', timeout: waitMs });
    r.check('the key list closes', true);

    // Before the first step waits (tick 141) no key is the movie's: Space pauses.
    const s0 = await state(page);
    if (s0.ticks > firstClick.tick - 60) throw new Error(`too late for the pause check: tick ${s0.ticks}`);
    await page.focus('#movie');
    await page.keyboard.press('Space');
    await until(page, () => window.tutorvane.state().paused);
    const paused = await state(page);
    r.check('Space pauses', paused.paused && paused.score === 0, JSON.stringify(paused));
    await page.keyboard.press('Space');
    await until(page, (f) => { const s = window.tutorvane.state(); return !s.paused && s.frame > f; }, paused.frame);
    const going = await state(page);
    // (While paused the player has no active slide: slide -1.)
    r.check('Space again plays on from where it stood', !going.paused && going.frame > paused.frame
      && going.slide === 0, `${JSON.stringify(paused)} then ${JSON.stringify(going)}`);
    await page.context().close();
  });

  // --- the control strip: the demo has no skin, the sample movie has one ------
  await r.attempt('the control strip', async () => {
    const page = await openPlayer(browser, base, { report: r, context: { viewport: { width: 1000, height: 900 } } });
    await notBlank(page);
    await page.waitForSelector('#controls', { state: 'visible', timeout: waitMs });
    r.check('a movie without a skin: the control strip is shown', true);
    // Its slide list lists the demo's 7 slides; a slide chosen there is
    // shown paused (as the player's slide navigation does) and its play
    // button plays it; pressed again, it pauses.
    const list = page.locator('#controls [aria-label*="slides" i], #controls [title*="slides" i]');
    const play = page.locator('#controls [title*="ause" i], #controls [aria-label*="ause" i]');
    if (await list.count() === 0) throw new Error('no slide list button in #controls');
    if (await play.count() === 0) throw new Error('no pause button in #controls');
    await list.first().click();
    await page.waitForSelector('#slides', { state: 'visible', timeout: waitMs });
    const entries = page.locator('#slides button').filter({ hasText: /^\s*\d+\s*$/ });
    const n = await entries.count();
    r.check('the strip\'s slide list lists the slides', n === 7, `${n} entries`);
    await entries.nth(3).click();
    await until(page, () => window.tutorvane.state().paused);
    await play.first().click();
    await until(page, () => { const s = window.tutorvane.state(); return !s.paused && s.slide >= 0; });
    const chosen = await state(page);
    r.check('a slide chosen in the list plays from the strip\'s play button', chosen.slide === 3, JSON.stringify(chosen));
    await play.first().click();
    await until(page, () => window.tutorvane.state().paused);
    r.check('the strip\'s pause button pauses', (await state(page)).paused);
    await page.context().close();

    if (sampleMovie) {
      const skinned = await openPlayer(browser, base + '?movie=sample.udm',
        { report: r, context: { viewport: { width: 1000, height: 900 } } });
      await notBlank(skinned);
      const shown = await skinned.isVisible('#controls');
      r.check('a movie with a skin: no control strip of the page', !shown);
      await skinned.context().close();
    }
  });
} catch (e) {
  r.check('browser run', false, e.message.split('\n')[0]);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
r.done();
