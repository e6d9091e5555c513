// The SCORM adapter: reports a tutorial played inside a learning platform
// (LMS) to the platform's run-time API, through the page's hooks
// (window.tutorvaneHooks). `tutorvane-tool pack --scorm 1.2|2004` puts it in
// the page as <script src="scorm.js" data-scorm="1.2"></script>: the edition
// is what the package was made for, never guessed from what the platform
// offers.
//
// What the platform receives:
// - the score (raw, min 0, max the movie's total; SCORM 1.2 takes 0 to 100
//   only, so a total above 100 is scaled to 100 there; 2004 also gets the
//   scaled score), the status (1.2: passed or failed against the movie's pass
//   mark, completed when the movie does not score, incomplete until the end;
//   2004: completion and success apart), the session time, the slide as the
//   location;
// - each answer as an interaction: its id is the slide (1-based) and the
//   stop object's handle ("slide2-handle7"), its type follows the stop
//   object's kind (below), its result correct or incorrect (1.2: wrong), its
//   time, and the typed text as the learner's response where there is one;
// - the learner's place as suspend data, in a short encoding of our own
//   that fits SCORM 1.2's 4096 characters (2004 allows 64000), and exit
//   "suspend" when the learner leaves before the end.
// It commits after each answer and at the end, keeps the place (suspend
// data, location, session time, exit "suspend" until the end) each time the
// page hides, since a hidden page may be ended without another word, and
// terminates when the learner leaves or the movie asks to close. The session
// time is the player's (which leaves out the time the page was hidden), as
// the results page says it. Every call's error is looked up (GetLastError)
// and logged once to the console, never thrown into the page. Without a
// platform's API the tutorial plays on its own and says so once in the
// console.
//
// Interaction types. A click or a key a learner gives in the recorded
// application is a step of a task done in that application: 'performance'
// ("the learner performs a task") in both editions; 2004's 'other' would
// say less, and 1.2 has no 'other'. A typed answer is 'fill-in', a quiz's
// choice 'choice'. Any other stop object is 'other' in 2004 and left without
// a type in 1.2, whose vocabulary has nothing for it.
(function () {
  'use strict';

  var script = document.currentScript;
  var edition = script && script.getAttribute('data-scorm');
  if (edition !== '1.2' && edition !== '2004') {
    console.warn('scorm.js: no SCORM edition given (data-scorm="1.2" or "2004" on its script tag); playing standalone');
    return;
  }
  var is12 = edition === '1.2';
  var apiName = is12 ? 'API' : 'API_1484_11';
  // How far up a chain of frames the API is looked for.
  var maxDepth = 100;
  var names = is12
    ? { init: 'LMSInitialize', finish: 'LMSFinish', get: 'LMSGetValue', set: 'LMSSetValue', commit: 'LMSCommit',
        error: 'LMSGetLastError', text: 'LMSGetErrorString', diagnostic: 'LMSGetDiagnostic' }
    : { init: 'Initialize', finish: 'Terminate', get: 'GetValue', set: 'SetValue', commit: 'Commit',
        error: 'GetLastError', text: 'GetErrorString', diagnostic: 'GetDiagnostic' };
  var el = is12
    ? { entry: 'cmi.core.entry', status: 'cmi.core.lesson_status', location: 'cmi.core.lesson_location',
        exit: 'cmi.core.exit', time: 'cmi.core.session_time', raw: 'cmi.core.score.raw', min: 'cmi.core.score.min',
        max: 'cmi.core.score.max' }
    : { entry: 'cmi.entry', status: 'cmi.completion_status', location: 'cmi.location', exit: 'cmi.exit',
        time: 'cmi.session_time', raw: 'cmi.score.raw', min: 'cmi.score.min', max: 'cmi.score.max' };
  var suspendLimit = is12 ? 4096 : 64000;

  // ---- finding the API: the frames above this one, then the window that
  // opened this one and the frames above it.

  function searchUp(win) {
    for (var depth = 0; win && depth <= maxDepth; depth++) {
      try {
        if (win[apiName]) return win[apiName];
      } catch (e) {
        return null;  // a frame of another origin: nothing further up is reachable
      }
      var parent;
      try { parent = win.parent; } catch (e) { return null; }
      if (!parent || parent === win) break;
      win = parent;
    }
    return null;
  }

  function findApi() {
    var api = searchUp(window);
    if (api) return api;
    try {
      if (window.top && window.top.opener) api = searchUp(window.top.opener);
      if (!api && window.opener) api = searchUp(window.opener);
    } catch (e) {
      api = null;
    }
    return api;
  }

  var api = findApi();
  if (!api) {
    console.info('scorm.js: no SCORM ' + edition + ' API (window.' + apiName + ') in this frame, its parents or ' +
      'its opener: the tutorial plays standalone and reports nothing');
    return;
  }

  // ---- calls, each checked; an error is logged once.

  var logged = {};
  function report(what, element, code) {
    // Once per call, element and code: the same fault of every answer's
    // interaction is one line.
    var key = what + ' ' + element.replace(/\.\d+\./g, '.n.') + ' ' + code;
    if (logged[key]) return;
    logged[key] = true;
    var text = '', diagnostic = '';
    try { text = String(api[names.text](code)); } catch (e) { /* left empty */ }
    try { diagnostic = String(api[names.diagnostic](code)); } catch (e) { /* left empty */ }
    console.warn('scorm.js: ' + names[what] + '(' + element + ') failed: error ' + code +
      (text ? ' (' + text + ')' : '') + (diagnostic && diagnostic !== text ? ': ' + diagnostic : ''));
  }

  function call(what, args, element, quiet) {
    var result;
    try {
      result = api[names[what]].apply(api, args);
    } catch (e) {
      report(what, element || '', 'thrown: ' + (e && e.message ? e.message : e));
      return null;
    }
    var code = '0';
    try { code = String(api[names.error]()); } catch (e) { code = '0'; }
    if (code !== '0' && code !== '' && !(quiet && quiet.indexOf(code) >= 0)) report(what, element || '', code);
    return result;
  }

  // Values never set are "not initialized" (403) in 2004: a normal answer
  // for a first sitting, not worth a line.
  function get(element) {
    var v = call('get', [element], element, ['403']);
    return v === null || v === undefined ? '' : String(v);
  }
  function set(element, value) { call('set', [element, String(value)], element); }
  function commit() { call('commit', [''], ''); }

  var initialized = String(call('init', [''], '')) === 'true';
  if (!initialized) {
    console.warn('scorm.js: the platform did not start the session (' + names.init + '); playing standalone');
    return;
  }
  var terminated = false;
  var startedAt = Date.now();
  var info = null;
  var atEnd = false;
  var interactionCount = Number(get('cmi.interactions._count')) || 0;

  // ---- numbers and times as the data model writes them

  function decimal(x) {
    return String(Math.round(x * 10000) / 10000);
  }
  function pad(n, width) {
    var s = String(n);
    while (s.length < width) s = '0' + s;
    return s;
  }
  // 1.2: HHHH:MM:SS.SS; 2004: an ISO 8601 duration, PT#H#M#S.
  function sessionTime(ms) {
    var cs = Math.max(0, Math.round(ms / 10));
    var h = Math.floor(cs / 360000), m = Math.floor(cs / 6000) % 60, s = Math.floor(cs / 100) % 60, c = cs % 100;
    if (is12) return pad(Math.min(h, 9999), 4) + ':' + pad(m, 2) + ':' + pad(s, 2) + '.' + pad(c, 2);
    return 'PT' + h + 'H' + m + 'M' + s + (c ? '.' + pad(c, 2) : '') + 'S';
  }
  // The clock time of an answer: 1.2 HH:MM:SS; 2004 YYYY-MM-DDThh:mm:ss (local).
  function clockTime(d) {
    var hms = pad(d.getHours(), 2) + ':' + pad(d.getMinutes(), 2) + ':' + pad(d.getSeconds(), 2);
    if (is12) return hms;
    return d.getFullYear() + '-' + pad(d.getMonth() + 1, 2) + '-' + pad(d.getDate(), 2) + 'T' + hms;
  }

  // ---- the learner's place as suspend data
  //
  // The engine's resume text is its settings file (JSON):
  //   {"movies": {KEY: {"slide": S, "time_spent": MS, "saved": EPOCH_MS,
  //                     "answers": [{"slide": S|null, "handle": H, "correct": B, "t": MS, "points": P}, ...]}},
  //    "version": 1}
  // kept here as "tv1:" and, for each movie, KEY!S!MS!EPOCH!ANSWERS, the
  // movies joined by '|', each answer S.H.C.T.P (C 1 or 0, S empty for
  // null), answers joined by ',', numbers in base 36. A text of another
  // shape is kept whole as "tv0:" + text. When the encoding does not fit,
  // the answers that gave no points go first, then the latest answers, then
  // every movie but the newest.

  var b36 = function (n) { return Math.max(0, Math.floor(Number(n) || 0)).toString(36); };
  var n36 = function (s) { var v = parseInt(s, 36); return isNaN(v) ? 0 : v; };

  function parsePlaces(text) {
    var doc;
    try { doc = JSON.parse(text); } catch (e) { return null; }
    if (!doc || typeof doc !== 'object' || !doc.movies || typeof doc.movies !== 'object') return null;
    var places = [];
    for (var key in doc.movies) {
      if (!Object.prototype.hasOwnProperty.call(doc.movies, key)) continue;
      var m = doc.movies[key];
      if (!/^[A-Za-z0-9_-]+$/.test(key) || !m || typeof m !== 'object' || !Array.isArray(m.answers || [])) return null;
      var answers = [];
      var list = m.answers || [];
      for (var i = 0; i < list.length; i++) {
        var a = list[i];
        if (!a || typeof a !== 'object') return null;
        answers.push({ slide: a.slide === null || a.slide === undefined ? null : a.slide, handle: a.handle,
          correct: !!a.correct, t: a.t, points: a.points });
      }
      places.push({ key: key, slide: m.slide, time: m.time_spent, saved: m.saved, answers: answers });
    }
    return places;
  }

  function encodePlaces(places) {
    return 'tv1:' + places.map(function (p) {
      return [p.key, b36(p.slide), b36(p.time), b36(p.saved), p.answers.map(function (a) {
        return [a.slide === null ? '' : b36(a.slide), b36(a.handle), a.correct ? '1' : '0', b36(a.t),
          b36(a.points)].join('.');
      }).join(',')].join('!');
    }).join('|');
  }

  function decodePlaces(text) {
    var movies = {};
    var entries = text ? text.split('|') : [];
    for (var i = 0; i < entries.length; i++) {
      var f = entries[i].split('!');
      if (f.length !== 5 || !f[0]) return null;
      var answers = f[4] ? f[4].split(',').map(function (s) {
        var g = s.split('.');
        return { slide: g[0] === '' ? null : n36(g[0]), handle: n36(g[1]), correct: g[2] === '1', t: n36(g[3]),
          points: n36(g[4]) };
      }) : [];
      movies[f[0]] = { slide: n36(f[1]), time_spent: n36(f[2]), saved: n36(f[3]), answers: answers };
    }
    return JSON.stringify({ movies: movies, version: 1 });
  }

  function compactPlace(text) {
    var places = parsePlaces(text);
    if (!places) return text.length + 4 <= suspendLimit ? 'tv0:' + text : null;
    var out = encodePlaces(places);
    if (out.length <= suspendLimit) return out;
    places.forEach(function (p) { p.answers = p.answers.filter(function (a) { return Number(a.points) > 0; }); });
    out = encodePlaces(places);
    if (out.length > suspendLimit && places.length > 1) {
      places.sort(function (a, b) { return (Number(b.saved) || 0) - (Number(a.saved) || 0); });
      places = places.slice(0, 1);
      out = encodePlaces(places);
    }
    if (out.length > suspendLimit && places[0] && places[0].answers.length) {
      // The latest answers go, as many as the characters over the limit
      // take at the place's mean length of an answer, then one by one.
      var all = places[0].answers;
      places[0].answers = [];
      var bare = encodePlaces(places).length;
      var each = (out.length - bare) / all.length;
      var keep = Math.max(0, Math.floor((suspendLimit - bare) / each));
      places[0].answers = all.slice(0, keep);
      out = encodePlaces(places);
      while (out.length > suspendLimit && places[0].answers.length) {
        places[0].answers.pop();
        out = encodePlaces(places);
      }
    }
    return out.length <= suspendLimit ? out : null;
  }

  function expandPlace(data) {
    if (data.indexOf('tv1:') === 0) return decodePlaces(data.slice(4));
    if (data.indexOf('tv0:') === 0) return data.slice(4);
    return null;
  }

  // ---- what the platform is told

  function scoreFields(score) {
    if (!info || !info.scoring || !(info.scoreMax > 0)) return;
    var max = Number(info.scoreMax);
    var raw = Math.max(0, Number(score) || 0);
    if (is12 && max > 100) {
      set(el.raw, decimal(Math.min(100, raw * 100 / max)));
      set(el.min, '0');
      set(el.max, '100');
      return;
    }
    set(el.raw, decimal(raw));
    set(el.min, '0');
    set(el.max, decimal(max));
    if (!is12) set('cmi.score.scaled', decimal(Math.min(1, raw / max)));
  }

  function location() {
    try {
      var s = window.tutorvane && window.tutorvane.state && window.tutorvane.state();
      if (s && s.slide >= 0) set(el.location, String(s.slide + 1));
    } catch (e) { /* the page's state is not to be had: no location */ }
  }

  function interaction(a) {
    var n = interactionCount++;
    var p = 'cmi.interactions.' + n + '.';
    var slide = Number(a.slide);
    set(p + 'id', 'slide' + (slide >= 0 ? slide + 1 : 0) + '-handle' + a.handle);
    var type = { click: 'performance', key: 'performance', text: 'fill-in', choice: 'choice' }[a.kind];
    if (!type && !is12) type = 'other';
    if (type) set(p + 'type', type);
    if (is12) {
      set(p + 'time', clockTime(new Date()));
    } else {
      set(p + 'timestamp', clockTime(new Date()));
    }
    if (a.answer && (type === 'fill-in' || type === 'other')) {
      set(p + (is12 ? 'student_response' : 'learner_response'), String(a.answer).slice(0, is12 ? 255 : 250));
    }
    set(p + 'result', a.correct ? 'correct' : is12 ? 'wrong' : 'incorrect');
  }

  function finalStatus(results) {
    var passed = results && typeof results.passed === 'boolean' ? results.passed
      : info && info.scoring ? Number(results && results.score) >= Number(info.passMark) : null;
    if (is12) {
      set(el.status, info && info.scoring && passed !== null ? (passed ? 'passed' : 'failed') : 'completed');
    } else {
      set('cmi.completion_status', 'completed');
      if (info && info.scoring && passed !== null) set('cmi.success_status', passed ? 'passed' : 'failed');
    }
  }

  // This sitting's time in ms: the player's session time (without what
  // earlier sittings left), from its results; the clock only without them.
  function sittingMs(results) {
    if (!results) {
      try {
        results = window.tutorvane && window.tutorvane.results && window.tutorvane.results();
      } catch (e) {
        results = null;
      }
    }
    if (results && typeof results.time_spent === 'number')
      return Math.max(0, results.time_spent - (Number(results.time_spent_before) || 0));
    return Date.now() - startedAt;
  }

  function terminate(leftAtEnd, results) {
    if (terminated) return;
    terminated = true;
    set(el.exit, leftAtEnd ? (is12 ? '' : 'normal') : 'suspend');
    set(el.time, sessionTime(sittingMs(results)));
    location();
    commit();
    call('finish', [''], '');
  }

  // The page hid: it may never show again. What leaving would tell the
  // platform is told now (the page has just handed the place to store.save),
  // and the session goes on.
  function keep() {
    if (terminated || !info) return;
    if (!atEnd) set(el.exit, 'suspend');
    set(el.time, sessionTime(sittingMs()));
    location();
    commit();
  }

  window.tutorvaneHooks = {
    store: {
      load: function () {
        if (terminated) return null;
        var data = get('cmi.suspend_data');
        return data ? expandPlace(data) : null;
      },
      save: function (text) {
        if (terminated) return;
        var data = '';
        if (text !== null && text !== undefined) {
          data = compactPlace(String(text));
          if (data === null) {
            console.warn('scorm.js: the learner\'s place does not fit the ' + suspendLimit +
              ' characters of suspend data; it is not kept');
            data = '';
          }
        }
        set('cmi.suspend_data', data);
        commit();
      },
    },
    onStart: function (startInfo) {
      info = startInfo || {};
      if (terminated) return;
      var status = get(el.status);
      if (is12) {
        if (status === '' || status === 'not attempted') set(el.status, 'incomplete');
      } else if (status !== 'completed') {
        set('cmi.completion_status', 'incomplete');
      }
      // A score an earlier sitting left stays until this one has its own.
      if (get(el.raw) === '') scoreFields(0);
      location();
      commit();
      window.addEventListener('pagehide', function () { terminate(atEnd); });
      // (The event bubbles from the document to the window.)
      window.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') keep();
      });
    },
    onResume: function () {
      // The earlier sitting's answers are back, and so is their score.
      if (terminated) return;
      try {
        var s = window.tutorvane && window.tutorvane.state && window.tutorvane.state();
        if (s && typeof s.sessionScore === 'number') scoreFields(s.sessionScore);
      } catch (e) { /* the score stays as the platform has it */ }
      commit();
    },
    onAnswer: function (a) {
      if (terminated || !a) return;
      interaction(a);
      scoreFields(a.sessionScore);
      location();
      set(el.time, sessionTime(sittingMs()));
      commit();
    },
    onEnd: function (results) {
      if (terminated) return;
      atEnd = true;
      if (results && results.score !== undefined) scoreFields(results.score);
      finalStatus(results);
      set(el.time, sessionTime(sittingMs(results)));
      commit();
    },
    onLeave: function (leaveInfo) {
      terminate(!!(leaveInfo && leaveInfo.atEnd) || atEnd, leaveInfo && leaveInfo.results);
    },
    onClose: function () {
      terminate(atEnd);
    },
  };

  // Should the page not say that the learner leaves, the session still
  // ends: before the start with nothing to keep; after it from a handler
  // added once the page has added its own (listeners run in the order they
  // were added, so the page hands over the place first).
  window.addEventListener('pagehide', function () { if (!info) terminate(false); });
})();
