// The web player's page: fetches the movie (movie.udm beside the page, or
// the address in ?movie=URL), loads the module, and starts play when the
// learner presses the start button (the browser lets a page make sound only
// after such a gesture, so the first slide's narration is not lost). The
// picture is drawn on the canvas at 1:1; mouse and keys over it go to the
// movie.
'use strict';

(function () {
  const canvas = document.getElementById('movie');
  const ctx = canvas.getContext('2d');
  const startButton = document.getElementById('start');
  const statusLine = document.getElementById('status');
  const problemBox = document.getElementById('problem');
  const notesBox = document.getElementById('notes');

  // What the page and its tests can see of the player.
  const tv = { ready: false, started: false, problem: '', module: null };
  window.tutorvane = tv;

  function showProblem(text) {
    tv.problem = text;
    problemBox.textContent = text;
    problemBox.style.display = 'block';
    statusLine.textContent = '';
    startButton.style.display = 'none';
  }

  const movieURL = new URLSearchParams(location.search).get('movie') || 'movie.udm';
  // The movie's file in the module is named as the address names it, so
  // that the player's messages name the file the learner knows.
  const movieName = (() => {
    let last = new URL(movieURL, location.href).pathname.split('/').pop() || 'movie.udm';
    try { last = decodeURIComponent(last); } catch (e) { /* kept as it is */ }
    last = last.replace(/[\/\x00-\x1f]/g, '_');
    return last === '.' || last === '..' ? 'movie.udm' : last;
  })();

  async function fetchMovie() {
    let response;
    try {
      response = await fetch(movieURL);
    } catch (e) {
      throw new Error('The movie ' + movieURL + ' cannot be fetched: ' + e.message);
    }
    if (!response.ok)
      throw new Error('The movie ' + movieURL + ' cannot be fetched: ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  function modsOf(e) {
    let m = 0;
    if (e.shiftKey) m |= 1;
    if (e.ctrlKey) m |= 2;
    if (e.altKey) m |= 4;
    if (e.buttons !== undefined) {
      if (e.buttons & 1) m |= 8;
      if (e.buttons & 2) m |= 16;
      if (e.buttons & 4) m |= 32;
    }
    return m;
  }

  // The canvas's pixels are the picture's (1:1); a canvas scaled by CSS is
  // mapped back all the same.
  function pointOf(e) {
    const r = canvas.getBoundingClientRect();
    const sx = r.width ? canvas.width / r.width : 1, sy = r.height ? canvas.height / r.height : 1;
    return [Math.floor((e.clientX - r.left) * sx), Math.floor((e.clientY - r.top) * sy)];
  }

  function wireInput(M) {
    // Pointer events: the mouse, and a pen or a finger as the mouse (the
    // canvas takes no touch gestures of the browser's). The pointer is held
    // while a button is down, so that its release reaches the movie even
    // outside the canvas.
    canvas.addEventListener('pointermove', (e) => {
      const [x, y] = pointOf(e);
      M._tv_mouse(0, 0, x, y, modsOf(e));
    });
    canvas.addEventListener('pointerdown', (e) => {
      canvas.focus();
      canvas.setPointerCapture(e.pointerId);
      const [x, y] = pointOf(e);
      M._tv_mouse(1, e.button, x, y, modsOf(e));
      e.preventDefault();
    });
    canvas.addEventListener('pointerup', (e) => {
      const [x, y] = pointOf(e);
      M._tv_mouse(2, e.button, x, y, modsOf(e));
      e.preventDefault();
    });
    canvas.addEventListener('pointerleave', () => M._tv_mouse(3, 0, 0, 0, 0));
    // A right click is an answer, never the browser's menu.
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('keydown', (e) => {
      const ch = e.key && [...e.key].length === 1 ? e.key.codePointAt(0) : 0;
      if (M._tv_key(e.keyCode, ch, modsOf(e))) e.preventDefault();
    });
    window.addEventListener('pagehide', () => M._tv_close());
  }

  async function main() {
    let movie, M;
    try {
      [movie, M] = await Promise.all([fetchMovie(), createTutorvane({
        onPictureSize(w, h) {
          canvas.width = w;
          canvas.height = h;
        },
        onPresent(image, x, y, w, h) {
          ctx.putImageData(image, 0, 0, x, y, w, h);
        },
        onCursor(shape) {
          canvas.style.cursor = shape;
        },
        onCloseRequest() {
          canvas.style.display = 'none';
          statusLine.textContent = 'The tutorial has ended. You can close this page.';
        },
        onBlockedURL(url) {
          const a = document.createElement('a');
          a.href = url;
          a.target = '_blank';
          a.rel = 'noopener';
          a.textContent = url;
          notesBox.textContent = 'The movie opens a page the browser blocked: ';
          notesBox.appendChild(a);
        },
        print: (t) => console.log(t),
        printErr: (t) => console.warn(t),
      })]);
    } catch (e) {
      showProblem(e.message || String(e));
      return;
    }
    tv.module = M;
    tv.state = () => ({
      slide: M._tv_slide(), frame: M._tv_frame(), score: M._tv_score(), playing: !!M._tv_playing(),
      paused: !!M._tv_paused(), ticks: M._tv_ticks(), ticksDropped: M._tv_ticks_dropped(),
    });
    M.FS.writeFile('/' + movieName, movie);
    movie = null;
    tv.ready = true;
    statusLine.textContent = '';
    startButton.disabled = false;
    startButton.addEventListener('click', () => {
      startButton.style.display = 'none';
      const problem = M.ccall('tv_start', 'string', ['string'], [movieName]);
      if (problem) {
        showProblem(problem);
        return;
      }
      notesBox.textContent = M.ccall('tv_start_notes', 'string', [], []);
      wireInput(M);
      canvas.style.display = 'block';
      canvas.focus();
      tv.started = true;
    }, { once: true });
  }

  main();
})();
