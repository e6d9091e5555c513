// Movies the page cannot play as they are, in a real browser: each shows
// why in the page, in the player's own words, as the desktop does.
//
//   node web/tests/problems.test.mjs
//
// - a movie the server does not have: the fetch's failure, before start;
// - a file that is no movie: the player's reason in #problem, no canvas;
// - a damaged movie (the demo cut after its first 400,000 bytes): it plays
//   what it has, and its start note says where it ends.
import fs from 'node:fs';
import path from 'node:path';
import { pageDir, waitMs, serve, launch, openPlayer, missingPageFiles, report } from './lib.mjs';

const r = report('problems');
const missing = missingPageFiles();
if (missing.length) {
  r.check('the page folder', false, `${missing.join(', ')} missing (make web builds the page; movie.udm is the demo)`);
  r.done();
}
const demo = fs.readFileSync(path.join(pageDir, 'movie.udm'));
const server = await serve(pageDir, {
  '/not-a-movie.udm': Buffer.from('This is not a movie, only text in a file named like one.\n'.repeat(40)),
  '/cut.udm': demo.subarray(0, 400000),
});

// Each case: the page's address, whether start is pressed, and what the
// page must show then.
const cases = [
  {
    name: 'a movie the server lacks: the fetch\'s failure, before start',
    query: '?movie=missing.udm', start: false,
    expect: { problem: /missing\.udm.*404/s, canvas: false },
  },
  {
    name: 'a file that is no movie: the player\'s reason',
    query: '?movie=not-a-movie.udm', start: true,
    expect: { problem: /^not-a-movie\.udm: not a movie/, canvas: false },
  },
  {
    name: 'a damaged movie: it plays, and its note says where it ends',
    query: '?movie=cut.udm', start: true,
    expect: { notes: /this movie is damaged: it ends after slide 2 of 7/i, canvas: true, plays: true },
  },
];

const browser = await launch();
try {
  for (const c of cases) {
    await r.attempt(c.name, async () => {
      const page = await openPlayer(browser, server.base + c.query, { report: r, start: false });
      if (c.start) {
        await page.waitForFunction(() => window.tutorvane && (window.tutorvane.ready || window.tutorvane.problem), null,
          { timeout: waitMs, polling: 20 });
        await page.click('#start', { timeout: waitMs });
      }
      if (c.expect.problem) {
        await page.waitForSelector('#problem', { state: 'visible', timeout: waitMs });
        const text = await page.textContent('#problem');
        const canvas = await page.isVisible('#movie');
        r.check(c.name, c.expect.problem.test(text) && canvas === c.expect.canvas, `"${text}", canvas ${canvas ? 'shown' : 'hidden'}`);
      } else {
        // Plays: started without a problem, the frame clock moving on.
        await page.waitForFunction(() => window.tutorvane.started || window.tutorvane.problem, null,
          { timeout: waitMs, polling: 20 });
        const problem = await page.evaluate(() => window.tutorvane.problem);
        if (problem) throw new Error(`no play: ${problem}`);
        await page.waitForFunction(() => window.tutorvane.state().frame >= 5, null, { timeout: waitMs, polling: 20 });
        await page.waitForFunction((re) => new RegExp(re, 'i').test(document.getElementById('notes').textContent),
          c.expect.notes.source, { timeout: waitMs, polling: 20 }).catch(() => {});
        const notes = await page.textContent('#notes');
        const canvas = await page.isVisible('#movie');
        const notesShown = await page.isVisible('#notes');
        r.check(c.name, c.expect.notes.test(notes) && notesShown && canvas === c.expect.canvas,
          `notes "${notes}"${notesShown ? '' : ' (hidden)'}, canvas ${canvas ? 'shown' : 'hidden'}`);
      }
      await page.context().close();
    });
  }
} finally {
  await browser.close();
  await server.close();
}
r.done();
