// The browser version's checks in a real browser (Debian's Chromium, headless): make test-web.
//
//   node tests/web/run.mjs [--site build/web/site] [--only NAME] [--figures FILE]
//   node tests/web/run.mjs --screenshot FILE    the bot's run at a phone's size (390 x 844), as a PNG
//
// Serves the built page with the headers it needs, then checks, each in a fresh browser profile:
//   load      the page starts the game with no error in the console within 10 s
//   welcome   the welcome panel is drawn (the picture's pixels, not only the game's word for it)
//   play      a tap on Play opens the play screen
//   bot       ?play=twinkle&bot=1 plays 30 s: tiles played, no failure, sound running with a peak above zero
//   reload    a reload keeps the profile and counts one more start
//   phone     a 390 x 844 touch screen shows the whole 9:16 canvas without scrolling, and a touch plays
// Prints one line per check and the figures measured on the way (frame rate, time to the welcome panel,
// tap to sound); exits 1 when a check failed.

import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(root, 'build', 'web', 'site')));
const only = option('--only', '');
const figuresFile = option('--figures', '');
const screenshotFile = option('--screenshot', '');
const BOT_SECONDS = Number(process.env.ORVANE_WEB_BOT_SECONDS || 30);

const REFERENCE = { width: 540, height: 960 };  // the game's picture; touches are placed on it
const PLAY_BUTTON = { x: 270, y: 712 };          // the welcome panel's Play button
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the page's server --------------------------------------------------------------------------

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('/usr/bin/python3', [path.join(root, 'scripts', 'web', 'serve.py'), '--port', '0', '--dir', site],
      { env: { ...process.env, ORVANE_SERVE_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/on (http:\/\/[^ ]+\/)/);
      if (m) resolve({ url: m[1], stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the server stopped (' + code + ')')));
  });
}

// ---- a page of the game --------------------------------------------------------------------------

class GamePage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    this.log = [];
    page.on('console', (m) => {
      const text = m.text();
      this.log.push(m.type() + ': ' + text);
      // The game's own error lines come through stderr; the browser's through console.error.
      if (m.type() === 'error' || text.startsWith('[error]')) this.errors.push(text);
    });
    page.on('pageerror', (e) => this.errors.push('page error: ' + e.message));
  }

  static async open(browser, url, viewport) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport || { width: REFERENCE.width, height: REFERENCE.height });
    const game = new GamePage(page);
    game.context = context;
    game.openedAt = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    return game;
  }

  summary() {
    return this.page.evaluate(() => (window.orvane && window.orvane.ready ? window.orvane.summary() : null));
  }

  // Polls the summary until `test` holds; the last summary, or null after `seconds`.
  async until(test, seconds) {
    const end = Date.now() + seconds * 1000;
    let s = null;
    while (Date.now() < end) {
      s = await this.summary().catch(() => null);
      if (s && test(s)) return s;
      await sleep(100);
    }
    return null;
  }

  // A point of the game's picture in the page's coordinates.
  async pointOf(x, y) {
    const rect = await this.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    return { x: rect.left + (x / REFERENCE.width) * rect.width, y: rect.top + (y / REFERENCE.height) * rect.height };
  }

  // The canvas's pixels as the screen shows them: colour at reference points and a colour count.
  async pixels(points) {
    const rect = await this.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    const shot = await this.page.screenshot({ encoding: 'base64', clip: rect });
    return this.page.evaluate(async (data, pts, ref) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const all = g.getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < all.length; i += 4 * 7) colours.add((all[i] >> 3) << 10 | (all[i + 1] >> 3) << 5 | (all[i + 2] >> 3));
      const at = pts.map(([x, y]) => {
        const px = Math.round((x / ref.width) * (c.width - 1)), py = Math.round((y / ref.height) * (c.height - 1));
        const d = g.getImageData(px, py, 1, 1).data;
        return [d[0], d[1], d[2]];
      });
      return { colours: colours.size, at };
    }, shot, points, REFERENCE);
  }

  // Waits until the welcome panel's Play button is drawn (its opening animation has ended); its pixels.
  async playButtonDrawn(seconds) {
    const end = Date.now() + seconds * 1000;
    let last = null;
    while (Date.now() < end) {
      last = await this.pixels([[PLAY_BUTTON.x, PLAY_BUTTON.y], [270, 200], [20, 20]]);
      if (isButtonPink(last.at[0])) return last;
      await sleep(200);
    }
    return last;
  }

  close() { return this.context.close(); }
}

const isButtonPink = ([r, g, b]) => r > 200 && g < 140 && b > 80;

// ---- the checks ----------------------------------------------------------------------------------

const figures = {};
const results = [];

function expect(condition, message, failures) {
  if (!condition) failures.push(message);
}

const checks = {
  async load(browser, url) {
    const failures = [];
    const game = await GamePage.open(browser, url);
    const started = await game.until((s) => s.startupDone, 10);
    expect(started, 'the game did not finish starting within 10 s', failures);
    if (started) figures.startupMs = Date.now() - game.openedAt;
    expect(game.errors.length === 0, 'errors in the console: ' + game.errors.join(' | '), failures);
    await game.close();
    return failures;
  },

  async welcome(browser, url) {
    const failures = [];
    const game = await GamePage.open(browser, url);
    const s = await game.until((x) => x.screen === 'WelcomPanel', 10);
    expect(s, 'the welcome panel did not open', failures);
    if (s) figures.welcomePanelMs = Date.now() - game.openedAt;
    const { colours, at } = await game.playButtonDrawn(8);
    figures.welcomeDrawnMs = Date.now() - game.openedAt;
    const [button, title, corner] = at;
    const pink = isButtonPink;
    expect(colours > 40, 'the picture has only ' + colours + ' colours: nothing was drawn', failures);
    expect(pink(button), 'no Play button where the welcome panel draws it (colour ' + button + ')', failures);
    expect(!pink(corner), 'the corner has the button colour too (colour ' + corner + ')', failures);
    expect(title.some((v) => v > 0), 'the title area is black', failures);
    await game.page.screenshot({ path: path.join(root, 'build', 'web', 'welcome.png') });
    await game.close();
    return failures;
  },

  async play(browser, url) {
    const failures = [];
    const game = await GamePage.open(browser, url);
    expect(await game.until((s) => s.screen === 'WelcomPanel', 10), 'the welcome panel did not open', failures);
    await game.playButtonDrawn(8);
    const p = await game.pointOf(PLAY_BUTTON.x, PLAY_BUTTON.y);
    await game.page.mouse.click(p.x, p.y);
    const s = await game.until((x) => x.state !== 'NoPlayScreen', 6);
    expect(s, 'a tap on Play did not open the play screen', failures);
    if (s) {
      // Tap to sound: the column keys in turn until one starts the run's first note.
      await sleep(1500);
      for (const key of ['KeyD', 'KeyF', 'KeyJ', 'KeyK']) {
        await game.page.keyboard.down(key);
        await sleep(30);
        await game.page.keyboard.up(key);
        const heard = await game.until((x) => x.audio.tapToSoundMs !== undefined, 0.4);
        if (heard) {
          figures.tapToSoundMs = Math.round(heard.audio.tapToSoundMs * 10) / 10;
          figures.audioOutputLatencyMs = heard.audio.outputLatencyMs;
          figures.audioBufferFrames = heard.audio.bufferFrames;
          figures.audioSampleRate = heard.audio.sampleRate;
          break;
        }
      }
    }
    expect(game.errors.length === 0, 'errors in the console: ' + game.errors.join(' | '), failures);
    await game.close();
    return failures;
  },

  async bot(browser, url) {
    const failures = [];
    const game = await GamePage.open(browser, url + '?play=twinkle&bot=1');
    const running = await game.until((s) => s.state === 'Playing', 10);
    expect(running, 'the bot did not start the run within 10 s', failures);
    if (running) {
      const t0 = Date.now();
      const first = running.gameFrames;
      let peak = 0, callbacks = 0, soundRunning = true;
      while (Date.now() - t0 < BOT_SECONDS * 1000) {
        await sleep(1000);
        const s = await game.summary();
        peak = Math.max(peak, s.audio.peak);
        callbacks = Math.max(callbacks, s.audio.callbacks);
        soundRunning = soundRunning && s.audio.running;
        if (s.state !== 'Playing') break;
      }
      const s = await game.summary();
      const seconds = (Date.now() - t0) / 1000;
      figures.botSeconds = Math.round(seconds);
      figures.framesPerSecond = Math.round(((s.gameFrames - first) / seconds) * 10) / 10;
      figures.frameMicros = s.frameMicros;
      figures.tilesPlayed = s.tilesPlayed;
      figures.audioPeak = peak;
      expect(s.state === 'Playing', 'the run ended in ' + BOT_SECONDS + ' s (state ' + s.state + ')', failures);
      expect(s.tilesPlayed > 20, 'only ' + s.tilesPlayed + ' tiles played', failures);
      expect(s.score >= s.tilesPlayed, 'score ' + s.score + ' for ' + s.tilesPlayed + ' tiles: a tile was not scored', failures);
      expect(soundRunning, 'the audio context stopped running', failures);
      expect(callbacks > 20, 'the audio callback ran ' + callbacks + ' times in a second', failures);
      expect(peak > 0, 'no sound: the output peak stayed at zero', failures);
    }
    expect(game.errors.length === 0, 'errors in the console: ' + game.errors.join(' | '), failures);
    await game.close();
    return failures;
  },

  async reload(browser, url) {
    const failures = [];
    const game = await GamePage.open(browser, url);
    const first = await game.until((s) => s.startupDone && s.diamonds !== undefined, 10);
    expect(first && first.starts === 1, 'a first visit does not count one start: ' + JSON.stringify(first), failures);
    // Every save is written back to the browser's storage as it happens.
    await game.page.waitForFunction(() => window.orvane.saved > 0, { timeout: 5000 }).catch(() =>
      failures.push('nothing was written to the browser storage'));
    await game.page.reload({ waitUntil: 'load' });
    const second = await game.until((s) => s.startupDone && s.diamonds !== undefined, 10);
    expect(second, 'the reloaded page did not start', failures);
    if (first && second) {
      expect(second.starts === first.starts + 1, 'the start count went from ' + first.starts + ' to ' + second.starts, failures);
      expect(second.diamonds === first.diamonds, 'the diamonds went from ' + first.diamonds + ' to ' + second.diamonds, failures);
    }
    expect(game.errors.length === 0, 'errors in the console: ' + game.errors.join(' | '), failures);
    await game.close();
    return failures;
  },

  async phone(browser, url) {
    const failures = [];
    const viewport = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const game = await GamePage.open(browser, url, viewport);
    expect(await game.until((s) => s.screen === 'WelcomPanel', 10), 'the welcome panel did not open', failures);
    await game.playButtonDrawn(8);
    const layout = await game.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      const d = document.documentElement;
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
               innerWidth, innerHeight, scrollWidth: d.scrollWidth, scrollHeight: d.scrollHeight };
    });
    const near = (a, b) => Math.abs(a - b) < 1.5;
    expect(layout.left >= -0.5 && layout.top >= -0.5 && layout.right <= layout.innerWidth + 0.5 &&
           layout.bottom <= layout.innerHeight + 0.5, 'the canvas does not fit the screen: ' + JSON.stringify(layout), failures);
    expect(near(layout.width / layout.height, 9 / 16), 'the canvas is not 9:16: ' + JSON.stringify(layout), failures);
    expect(near(layout.width, layout.innerWidth) || near(layout.height, layout.innerHeight),
      'the canvas fills neither the width nor the height: ' + JSON.stringify(layout), failures);
    expect(layout.scrollWidth <= layout.innerWidth && layout.scrollHeight <= layout.innerHeight,
      'the page scrolls: ' + JSON.stringify(layout), failures);
    // A finger on Play opens the play screen.
    const p = await game.pointOf(PLAY_BUTTON.x, PLAY_BUTTON.y);
    await game.page.touchscreen.tap(p.x, p.y);
    expect(await game.until((s) => s.state !== 'NoPlayScreen', 6), 'a touch on Play did not open the play screen', failures);
    await game.page.screenshot({ path: path.join(root, 'build', 'web', 'phone.png') });
    expect(game.errors.length === 0, 'errors in the console: ' + game.errors.join(' | '), failures);
    await game.close();
    return failures;
  },
};

// ---- run -----------------------------------------------------------------------------------------

const server = await serve();
const browser = await puppeteer.launch({
  executablePath: process.env.ORVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--enable-unsafe-swiftshader',
         '--use-angle=swiftshader', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
});
let failed = 0;
try {
  if (screenshotFile) {
    const game = await GamePage.open(browser, server.url + '?play=twinkle&bot=1',
      { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    await game.until((s) => s.state === 'Playing' && s.tilesPlayed > 12, 20);
    await game.page.screenshot({ path: path.resolve(screenshotFile) });
    await game.close();
    console.log('Wrote ' + screenshotFile);
  }
  for (const [name, check] of Object.entries(screenshotFile ? {} : checks)) {
    if (only && only !== name) continue;
    const started = Date.now();
    let failures;
    try {
      failures = await check(browser, server.url);
    } catch (e) {
      failures = ['threw: ' + (e && e.stack || e)];
    }
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    if (failures.length) {
      ++failed;
      console.log('FAIL ' + name + ' (' + seconds + ' s)\n  ' + failures.join('\n  '));
    } else {
      console.log('ok   ' + name + ' (' + seconds + ' s)');
    }
    results.push({ name, failures });
  }
} finally {
  await browser.close();
  server.stop();
}
console.log('figures: ' + JSON.stringify(figures));
if (figuresFile) writeFileSync(figuresFile, JSON.stringify({ figures, results }, null, 2) + '\n');
process.exit(failed ? 1 : 0);
