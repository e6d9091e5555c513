// The web packages of `tutorvane-tool pack` in headless chromium: the
// --web folder served by a static server, and the --web --single-file page
// opened from disk (file://, where nothing can be fetched), each plays the
// demo to its first answer, clicked with the real mouse.
//
//   node web/tests/pack.test.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { root, pageDir, toolPath, waitMs, serve, launch, readScript, playScript, openPlayer, report } from './lib.mjs';

const r = report('pack');
const movie = path.join(pageDir, 'movie.udm');
for (const [what, file] of [['the page folder', path.join(pageDir, 'tutorvane.wasm')], ['the demo movie', movie],
  ['tutorvane-tool', toolPath]]) {
  if (!fs.existsSync(file)) {
    r.check(what, false, `${file} is missing`);
    r.done();
  }
}
const walkthrough = readScript(path.join(root, 'demo', 'walkthrough.script'));
const firstClick = walkthrough.find((e) => e.verb === 'click');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-pack-'));
const tool = (...args) => execFileSync(toolPath, ['pack', movie, ...args, '--module', pageDir],
  { stdio: 'pipe', timeout: 120000, env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
const site = path.join(tmp, 'site');
const single = path.join(tmp, 'demo.html');
await r.attempt('pack --web', async () => tool('--web', '-o', site));
await r.attempt('pack --web --single-file', async () => tool('--web', '--single-file', '-o', single));

const browser = await launch();

// Plays to the first answer: the click reaches the player 10 ticks after
// it, and the score is then 1 with the movie going on.
async function firstAnswer(what, url) {
  await r.attempt(what, async () => {
    const p = await openPlayer(browser, url, { report: r, context: { viewport: { width: 1000, height: 700 } } });
    const s = await playScript(p, [firstClick], { mode: 'test', until: firstClick.tick + 30 });
    r.check(`${what}: the first answer is taken`, s.sessionScore === 1 && !s.paused, JSON.stringify(s));
    const problem = await p.evaluate(() => window.tutorvane.problem);
    r.check(`${what}: no problem shown`, !problem, problem);
    await p.context().close();
  });
}

if (fs.existsSync(path.join(site, 'index.html'))) {
  r.check('--web: the folder holds the page, the module, the licences and the movie',
    ['index.html', 'player.js', 'tutorvane.js', 'tutorvane.wasm', 'movie.udm', 'licences/README.txt']
      .every((f) => fs.existsSync(path.join(site, f))));
  const server = await serve(site);
  await firstAnswer('--web served', `${server.base}index.html?test=1`);
  await server.close();
}
if (fs.existsSync(single)) {
  // The page alone in its folder: had it anything to fetch, it would fail.
  const alone = path.join(tmp, 'alone');
  fs.mkdirSync(alone);
  fs.renameSync(single, path.join(alone, 'demo.html'));
  await firstAnswer('--single-file from file://', pathToFileURL(path.join(alone, 'demo.html')).href + '?test=1');
}

await browser.close();
fs.rmSync(tmp, { recursive: true, force: true });
r.done();
