// The web player against the desktop's renderer, in a real browser, in the
// page's test mode (?test=1: the clock stepped by the test, no sound
// device). For each movie the test makes the desktop's references itself
// with `$TV_TOOL render` (frames at chosen ticks, the state log, the mixed
// sound), then plays the same ticks and the same learner input in the page
// (real mouse and keys between steps) and compares:
//   - the canvas's pixels at each chosen tick, channel by channel, outside
//     the text-entry fields (HTML draws those in the page, the desktop its
//     line edit);
//   - the player's slide, frame and score at those ticks;
//   - every sample handed to the sound output, byte for byte.
//
//   node web/tests/compare.test.mjs
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  root, pageDir, toolPath, waitMs, serve, launch, readScript, playScript, openPlayer, testPicture, decodePng,
  wavData, comparePictures, missingPageFiles, report,
} from './lib.mjs';

const r = report('compare');
const missing = missingPageFiles();
if (missing.length) {
  r.check('the page folder', false, `${missing.join(', ')} missing (make web builds the page; movie.udm is the demo)`);
  r.done();
}
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tv-compare-'));
const writer = path.join(path.dirname(toolPath), 'tv-make-sample');

// A desktop program, run to its end; a tool being relinked beside the run
// (ETXTBSY, EACCES for a moment) is tried again.
function run(program, args) {
  for (let attempt = 0; ; attempt++) {
    try {
      return execFileSync(program, args, { stdio: ['ignore', 'pipe', 'pipe'], timeout: 120000 });
    } catch (e) {
      if (attempt < 5 && (e.code === 'ETXTBSY' || e.code === 'EACCES')) {
        execFileSync('sleep', ['2']);
        continue;
      }
      const err = e.stderr ? e.stderr.toString().trim() : '';
      throw new Error(`${path.basename(program)} ${args.join(' ')}: ${err || e.message}`);
    }
  }
}

// The movies: how each is made, its learner input, the ticks compared and
// the difference allowed per channel (FFmpeg's colour conversion of video
// differs between its accelerated desktop build and the plain C one here).
const cases = [
  {
    name: 'the demo, answered by its walkthrough',
    movie: path.join(pageDir, 'movie.udm'),
    script: path.join(root, 'demo', 'walkthrough.script'),
    at: [1, 160, 380, 620, 900], tolerance: 1,
  },
  {
    // Its click area, its pause button, its text field, then the quiz slide
    // (a field of its own).
    name: 'the sample movie (skin, a Flash clip, sound, text fields)',
    make: ['sample.udm'], scriptText: '@40 click 170 122\n@140 click 230 210\n@170 type Report\n@175 enter\n',
    at: [30, 100, 165, 200, 300], tolerance: 1,
  },
  {
    name: 'a Flash clip of vector shapes and text',
    make: ['--clip', path.join(root, 'tests', 'data', 'swf', 'freehep_test_all_600x600.swf'), 'vector.udm'],
    at: [1, 40, 120], tolerance: 1,
  },
  {
    name: 'a Flash clip of MJPEG video',
    make: ['--clip', path.join(root, 'tests', 'data', 'swf', 'ffmpeg_mjpeg_counter_176x128.swf'), 'mjpeg.udm'],
    at: [1, 40, 120], tolerance: 2,
  },
  {
    name: 'a Flash clip of H.263 video',
    make: ['--clip', path.join(root, 'tests', 'data', 'swf', 'ffmpeg_flv1_counter_176x128.swf'), 'flv1.udm'],
    at: [1, 40, 120], tolerance: 2,
  },
];

// The desktop's references of one case into DIR.
function references(c, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const ticks = Math.max(...c.at);
  const args = [c.movie, '--ticks', String(ticks), '--frames', dir, '--at', c.at.join(','),
    '--log', path.join(dir, 'log.jsonl'), '--audio', path.join(dir, 'sound.wav')];
  if (c.script) args.push('--script', c.script);
  run(toolPath, ['render', ...args]);
  const log = fs.readFileSync(path.join(dir, 'log.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const frames = {};
  for (const t of c.at) frames[t] = decodePng(fs.readFileSync(path.join(dir, `tick-${String(t).padStart(6, '0')}.png`)));
  return { ticks, log, frames, sound: wavData(fs.readFileSync(path.join(dir, 'sound.wav'))) };
}

const extra = {};
const prepared = [];
for (const [i, c] of cases.entries()) {
  await r.attempt(`${c.name}: the desktop's references`, async () => {
    const d = { ...c };
    if (c.make) {
      const out = path.join(tmp, c.make[c.make.length - 1]);
      run(writer, [...c.make.slice(0, -1), out]);
      d.movie = out;
    }
    if (c.scriptText) {
      d.script = path.join(tmp, `case-${i}.script`);
      fs.writeFileSync(d.script, c.scriptText);
    }
    d.ref = references(d, path.join(tmp, `case-${i}`));
    d.address = `m${i}-${path.basename(d.movie)}`;
    extra['/' + d.address] = { file: d.movie };
    prepared.push(d);
  });
}

const server = await serve(pageDir, extra);
const browser = await launch();
try {
  for (const c of prepared) {
    await r.attempt(c.name, async () => {
      const page = await openPlayer(browser, `${server.base}?test=1&movie=${encodeURIComponent(c.address)}`,
        { report: r, context: { viewport: { width: 1280, height: 1000 } } });
      const hasTest = await page.evaluate(() => !!(window.tutorvane && window.tutorvane.test));
      if (!hasTest) throw new Error('the page has no test mode (tutorvane.test)');
      await page.evaluate(() => window.tutorvane.test.step(0));
      const events = c.script ? readScript(c.script) : [];
      await playScript(page, events, {
        mode: 'test', at: c.at, until: c.ref.ticks,
        onTick: async (tick, s) => {
          const ref = c.ref.log[tick - 1];
          const want = { slide: ref.slide, frame: ref.frame, score: ref.score };
          const got = { slide: s.slide, frame: s.frame, score: s.score };
          const same = JSON.stringify(want) === JSON.stringify(got);
          r.check(`${c.name}: tick ${tick}: the state`, same, same ? JSON.stringify(got)
            : `page ${JSON.stringify(got)}, render ${JSON.stringify(want)}`);
          const fields = await page.evaluate(() => window.tutorvane.test.fields());
          const picture = await testPicture(page);
          const cmp = comparePictures(picture, c.ref.frames[tick], c.tolerance, fields);
          r.check(`${c.name}: tick ${tick}: the picture within ${c.tolerance}/255`
            + (fields.length ? ` outside ${fields.length} field${fields.length > 1 ? 's' : ''}` : ''),
          !cmp.count, cmp.detail);
        },
      });
      // The sound of all the ticks run.
      const audio = Buffer.from(await page.evaluate(() => window.tutorvane.test.audio()), 'base64');
      const want = c.ref.sound;
      let firstDiff = -1;
      for (let i = 0; i < Math.min(audio.length, want.length); i++) if (audio[i] !== want[i]) { firstDiff = i; break; }
      const silent = want.every((b) => b === 0);
      r.check(`${c.name}: the sound of ${c.ref.ticks} ticks, byte for byte${silent ? ' (silence)' : ''}`,
        audio.length === want.length && firstDiff < 0,
        audio.length !== want.length ? `${audio.length} bytes against render's ${want.length}`
          + (firstDiff >= 0 ? `, first difference at byte ${firstDiff}` : '')
          : firstDiff >= 0 ? `first difference at sample frame ${firstDiff >> 2} (byte ${firstDiff})` : `${want.length} bytes`);
      await page.context().close();
    });
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
r.done();
