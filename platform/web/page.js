// The page's side of the browser build, run before the game starts (emcc --pre-js): the query string
// as the command line, the language, the saves in the browser's storage, the file picker and dropped
// files, the tap-to-sound measure and window.orvane for tests and people.

var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  'use strict';
  var params = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  var on = function (name) {
    var v = params.get(name);
    return v !== null && v !== '0' && v !== 'false';
  };

  // ?play=twinkle&autoplay=1&bot=1&server=https://host -> the command line's options.
  var args = [];
  if (params.get('play')) args.push('--play', params.get('play'));
  if (on('autoplay')) args.push('--autoplay');
  if (on('bot')) args.push('--bot');
  if (params.get('server')) args.push('--content-server', params.get('server'));
  if (params.get('window')) {
    args.push('--window', params.get('window'));
  } else if (typeof window !== 'undefined' && window.devicePixelRatio > 1) {
    // As many pixels as the screen shows the 9:16 picture with, up to 1080 x 1920: sharp on phones.
    var cssHeight = Math.min(window.innerHeight, window.innerWidth * 16 / 9);
    var height = Math.min(1920, Math.round(cssHeight * window.devicePixelRatio / 16) * 16);
    if (height > 960) args.push('--window', (height * 9 / 16) + 'x' + height);
  }
  Module.arguments = (Module.arguments || []).concat(args);

  // The system language of a first start: ?lang=ja, else the browser's own ("pt-BR" -> "pt_BR.UTF-8").
  var lang = params.get('lang') || (typeof navigator !== 'undefined' && navigator.language) || 'en';
  var locale = String(lang).replace(/[^A-Za-z_-]/g, '').replace('-', '_') + '.UTF-8';

  // The sound output runs at 44.1 kHz whatever the device's rate (the browser converts), so the page
  // carries one piano-sample pack. SDL takes this context instead of making its own.
  Module.SDL2 = Module.SDL2 || {};
  if (typeof AudioContext !== 'undefined' && !Module.SDL2.audioContext) {
    try { Module.SDL2.audioContext = new AudioContext({ sampleRate: 44100 }); } catch (e) {}
  }

  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function () {
    ENV.LANG = locale;
    // The saves: the data folder lives in the browser's storage (IndexedDB) and is read back before
    // the game starts.
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('orvane-saves');
    FS.syncfs(true, function (err) {
      if (err) console.error('orvane: the saves could not be read from the browser storage: ' + err);
      removeRunDependency('orvane-saves');
    });
    FS.mkdir('/tmp/chosen');

    // Every save ends with a rename over the old file: each one is written back to the storage at once.
    var syncing = false, again = false;
    var saveNow = function () {
      if (syncing) { again = true; return; }
      syncing = true;
      FS.syncfs(false, function (err) {
        syncing = false;
        if (err) console.error('orvane: the saves could not be written to the browser storage: ' + err);
        if (again) { again = false; saveNow(); }
        else if (Module.orvaneSaved) Module.orvaneSaved();
      });
    };
    Module.orvaneSaveNow = saveNow;
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(FS, arguments);
      if (String(to).indexOf('/data/') === 0) Promise.resolve().then(saveNow);
      return result;
    };
    // Appended files (analytics) and anything else: when the page is hidden or closed.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') saveNow();
    });
    window.addEventListener('pagehide', saveNow);
  });

  // Files from the picker or dropped on the page go to /tmp/chosen; the game takes their paths at its
  // next frame (as a dropped file) or from the picker's poll.
  Module.orvaneDropped = [];
  var counter = 0;
  var store = function (file) {
    return file.arrayBuffer().then(function (bytes) {
      var name = String(file.name).replace(/[\/\0]/g, '_') || 'file';
      var dir = '/tmp/chosen/' + (++counter);
      FS.mkdir(dir);
      var path = dir + '/' + name;
      FS.writeFile(path, new Uint8Array(bytes));
      return path;
    });
  };
  Module.orvanePicker = { open: false, result: null };
  Module.orvanePickFile = function (accept) {
    var picker = Module.orvanePicker;
    picker.open = true;
    picker.result = null;
    var input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    var finish = function (path) {
      picker.open = false;
      picker.result = path;
      input.remove();
    };
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) return finish('');
      store(file).then(finish, function () { finish(''); });
    });
    input.addEventListener('cancel', function () { finish(''); });
    document.body.appendChild(input);
    input.click();
  };
  if (typeof window !== 'undefined') {
    window.addEventListener('dragover', function (e) { e.preventDefault(); });
    window.addEventListener('drop', function (e) {
      e.preventDefault();
      var files = e.dataTransfer && e.dataTransfer.files;
      if (!files) return;
      for (var i = 0; i < files.length; ++i)
        store(files[i]).then(function (path) { Module.orvaneDropped.push(path); });
    });

    // Tap to sound, as far as the page sees it: from the touch or click event to the first sound the
    // game's audio callback wrote after it, plus the output's own latency when the browser tells it.
    var lastTap = -1;
    var markTap = function (e) { lastTap = e.timeStamp || performance.now(); };
    window.addEventListener('pointerdown', markTap, true);
    window.addEventListener('touchstart', markTap, { capture: true, passive: true });
    window.addEventListener('keydown', markTap, true);

    window.orvane = {
      summary: function () {
        var s = JSON.parse(Module.ccall('orvane_summary', 'string', [], []));
        var ctx = Module.SDL2 && Module.SDL2.audioContext;
        s.audio = s.audio || {};
        s.audio.running = !!ctx && ctx.state === 'running';
        if (ctx) {
          s.audio.sampleRate = ctx.sampleRate;
          s.audio.outputLatencyMs = 1000 * ((ctx.baseLatency || 0) + (ctx.outputLatency || 0));
        }
        if (lastTap >= 0 && s.audio.lastOnsetMs >= lastTap)
          s.audio.tapToSoundMs = s.audio.lastOnsetMs - lastTap + (s.audio.outputLatencyMs || 0);
        return s;
      },
      ready: false,
      saved: 0
    };
    Module.orvaneStarted = function () { window.orvane.ready = true; };
    Module.orvaneSaved = function () { window.orvane.saved++; };
  }
})();
