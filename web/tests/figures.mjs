// The web player's figures on this machine (a benchmark, not a test: it
// prints what it measured and exits 0 unless it could not measure):
//
//   node web/tests/figures.mjs [RUNS]
//
// (a) the frame step: the demo's 6000 ticks answered by its walkthrough,
//     mean per tick, in the browser's test mode (the clock stepped by the
//     test: once in one call between the walkthrough's events, and once one
//     tick a call, which copies the picture to the canvas every tick as the
//     live clock does), under node (build/web/tests/web-render.js, its own
//     timing) and with the desktop's Release `render` (TV_RELEASE_TOOL,
//     default build/release/tutorvane-tool of `make release`; wall time
//     less that of --ticks 0, its start-up and load);
// (b) the first picture: the page opened in a fresh browser context (an
//     empty cache) from a local server, the start button pressed by a
//     script of the page the moment it is enabled, until the canvas first
//     shows a pixel that is not black (looked at on every animation frame);
//     measured from the page's time origin (the navigation's start);
// (c) the module: tutorvane.wasm and tutorvane.js at gzip -9.
// Each figure is the median of RUNS runs (default 5).
//
//   node web/tests/figures.mjs --profile FILE.cpuprofile
//
// instead records chromium's CPU profile of one test-mode run of (a) into
// FILE (DevTools and `node --cpu-prof` tools read it) and prints the
// functions that took the most time, by their own time and with what they
// called. The names of wasm functions need a module linked with
// --profiling-funcs; TV_WEB_PAGE may name a page folder that has one.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { root, pageDir, waitMs, serve, launch, readScript, applyEvent, openPlayer, missingPageFiles } from './lib.mjs';

const profileFile = process.argv[2] === '--profile' ? process.argv[3] : null;
const runs = profileFile ? 1 : Number(process.argv[2] || 5);
const releaseTool = path.resolve(process.env.TV_RELEASE_TOOL || path.join(root, 'build', 'release', 'tutorvane-tool'));
const webRender = path.join(root, 'build', 'web', 'tests', 'web-render.js');
const ticks = 6000;
const script = path.join(root, 'demo', 'walkthrough.script');
const demo = path.join(pageDir, 'movie.udm');
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const fmt = (xs, unit, digits = 1) => `${median(xs).toFixed(digits)} ${unit} (runs: ${xs.map((x) => x.toFixed(digits)).join(', ')})`;
const say = (s) => console.log(s);

const missing = missingPageFiles();
if (missing.length) {
  console.error(`figures: ${missing.join(', ')} missing (make web)`);
  process.exit(1);
}

if (profileFile) {
  await profileRun(profileFile);
  process.exit(0);
}

// --- (a) native and node ------------------------------------------------------
const wall = (args) => {
  const t0 = process.hrtime.bigint();
  const p = spawnSync(releaseTool, args, { stdio: ['ignore', 'ignore', 'pipe'], timeout: 300000 });
  if (p.status !== 0) throw new Error(`${releaseTool} ${args.join(' ')}: ${p.stderr}`);
  return Number(process.hrtime.bigint() - t0) / 1e6;
};
let nativeUs = null;
if (fs.existsSync(releaseTool)) {
  const full = [], none = [];
  for (let i = 0; i < runs; i++) {
    none.push(wall(['render', demo, '--ticks', '0']));
    full.push(wall(['render', demo, '--ticks', String(ticks), '--script', script]));
  }
  nativeUs = (median(full) - median(none)) * 1000 / ticks;
  say(`(a) native Release render: ${ticks} ticks ${fmt(full, 'ms')}, --ticks 0 ${fmt(none, 'ms')}: ${nativeUs.toFixed(1)} us a tick`);
} else {
  say(`(a) native: ${releaseTool} missing (make release)`);
}
if (fs.existsSync(webRender)) {
  const us = [];
  for (let i = 0; i < runs; i++) {
    const out = execFileSync('node', ['--no-experimental-fetch', webRender, demo, String(ticks), script],
      { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' }, timeout: 300000 }).toString();
    const m = /([\d.]+) us a tick/.exec(out);
    if (m) us.push(Number(m[1]));
  }
  if (us.length) say(`(a) node web-render: ${fmt(us, 'us a tick')}${nativeUs ? `, ${(median(us) / nativeUs).toFixed(2)}x native` : ''}`);
}

// --- the browser ---------------------------------------------------------------
const server = await serve(pageDir);
const browser = await launch();
try {
  // (a) in the page's test mode. The walkthrough's events are given between
  // steps, as the tests give them; only the time inside step() counts.
  const events = readScript(script);
  const stepRun = async (perTick) => {
    const page = await openPlayer(browser, server.base + '?test=1', { context: { viewport: { width: 1000, height: 900 } } });
    if (!(await page.evaluate(() => !!(window.tutorvane && window.tutorvane.test)))) throw new Error('the page has no test mode');
    await page.evaluate(() => {
      const t = window.tutorvane.test;
      const step = t.step.bind(t);
      window.__stepMs = 0;
      t.timedSteps = (n, perTick) => {
        const t0 = performance.now();
        let s;
        if (perTick) for (let i = 0; i < n; i++) s = step(1);
        else s = step(n);
        window.__stepMs += performance.now() - t0;
        return s;
      };
      step(0);
    });
    let at = 0;
    const to = async (tick) => {
      if (tick > at) await page.evaluate(([n, p]) => window.tutorvane.test.timedSteps(n, p), [tick - at, perTick]);
      at = Math.max(at, tick);
    };
    for (const ev of events) {
      await to(Math.max(0, ev.tick - 1));
      await applyEvent(page, ev);
    }
    await to(ticks);
    const st = await page.evaluate(() => window.tutorvane.state());
    if (st.ticks !== ticks || st.score !== 5) throw new Error(`the walkthrough went wrong: ${JSON.stringify(st)}`);
    const ms = await page.evaluate(() => window.__stepMs);
    await page.context().close();
    return ms * 1000 / ticks;
  };
  for (const perTick of [false, true]) {
    const us = [];
    try {
      for (let i = 0; i < runs; i++) us.push(await stepRun(perTick));
    } catch (e) {
      say(`(a) browser: not measured: ${e.message.split('\n')[0]}`);
      break;
    }
    say(`(a) browser, ${perTick ? 'one tick a call (canvas copied every tick)' : 'stepped between events'}: ${fmt(us, 'us a tick')}`
      + (nativeUs ? `, ${(median(us) / nativeUs).toFixed(2)}x native` : ''));
  }

  // (b) first picture, each run in a context of its own (an empty cache).
  const firsts = [], readies = [];
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
    await context.addInitScript(() => {
      const f = window.__first = { ready: 0, picture: 0 };
      const look = () => {
        const tv = window.tutorvane;
        const b = document.getElementById('start');
        if (!f.ready && tv && tv.ready && b && !b.disabled) {
          f.ready = performance.now();
          b.click();
        }
        const c = document.getElementById('movie');
        if (f.ready && c && c.width && c.height) {
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          for (let k = 0; k < d.length; k += 4 * 7) {
            if (d[k + 3] && (d[k] || d[k + 1] || d[k + 2])) {
              f.picture = performance.now();
              return;
            }
          }
        }
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    const page = await context.newPage();
    await page.goto(server.base, { timeout: waitMs });
    await page.waitForFunction(() => window.__first && window.__first.picture > 0, null, { timeout: waitMs, polling: 20 });
    const f = await page.evaluate(() => window.__first);
    firsts.push(f.picture);
    readies.push(f.ready);
    await context.close();
  }
  say(`(b) first picture after the page was opened (start pressed when enabled, included): ${fmt(firsts, 'ms', 0)}; `
    + `start enabled at ${fmt(readies, 'ms', 0)}`);
} finally {
  await browser.close();
  await server.close();
}

// (c) the module at gzip -9.
let total = 0;
const parts = [];
for (const f of ['tutorvane.wasm', 'tutorvane.js']) {
  const file = path.join(pageDir, f);
  const gz = execFileSync('gzip', ['-9', '-c', file], { maxBuffer: 64 << 20 }).length;
  total += gz;
  parts.push(`${f} ${(fs.statSync(file).size / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzipped`);
}
say(`(c) module: ${parts.join('; ')}; together ${(total / 1e6).toFixed(2)} MB (${(total / 1048576).toFixed(2)} MiB) at gzip -9`);

// One test-mode run of (a) under chromium's sampling profiler.
async function profileRun(file) {
  const server = await serve(pageDir);
  const browser = await launch();
  try {
    const page = await openPlayer(browser, server.base + '?test=1', { context: { viewport: { width: 1000, height: 900 } } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    let at = 0;
    const to = async (t) => {
      if (t > at) await page.evaluate((n) => window.tutorvane.test.step(n), t - at);
      at = Math.max(at, t);
    };
    for (const ev of readScript(script)) {
      await to(Math.max(0, ev.tick - 1));
      await applyEvent(page, ev);
    }
    await to(ticks);
    const { profile } = await cdp.send('Profiler.stop');
    fs.writeFileSync(file, JSON.stringify(profile));
    // Own time (self) and time with callees (total) per function name.
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const own = new Map(), total = new Map();
    profile.samples.forEach((id, i) => {
      const us = profile.timeDeltas[i] || 0;
      const name = (n) => n.callFrame.functionName || '(anonymous)';
      own.set(name(byId.get(id)), (own.get(name(byId.get(id))) || 0) + us);
      const seen = new Set();
      for (let q = id; q; q = parent.get(q)) {
        const f = name(byId.get(q));
        if (!seen.has(f)) total.set(f, (total.get(f) || 0) + us), seen.add(f);
      }
    });
    const top = (m, n) => [...m].sort((a, b) => b[1] - a[1]).slice(0, n)
      .map(([f, us]) => `${(us / 1000).toFixed(1).padStart(8)} ms  ${f.slice(0, 110)}`).join('\n');
    console.log(`profile of ${ticks} ticks written to ${file}\nown time:\n${top(own, 25)}\nwith callees:\n${top(total, 40)}`);
  } finally {
    await browser.close();
    await server.close();
  }
}
