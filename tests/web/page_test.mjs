// Plays the web build in the machine's chromium (headless, software WebGL): serves the page on
// 127.0.0.1, plays a script through its ?script= option, checks the screenshot and that the
// page's final state is the native script runner's, then reloads the page and checks that the
// coins and the level survived in the browser's storage.
//
//   node page_test.mjs --site BUILD_WEB --toyfront NATIVE_TOYFRONT --pngcheck PNGCHECK
//                      --script FILE --seed N --work DIR
//   node page_test.mjs --site BUILD_WEB --measure [--battle FILE [--quality 0,1,...] [--runs N]
//                      [--toyfront NATIVE_TOYFRONT]] [--webgl swiftshader|llvmpipe]
//       prints the download size, the time to the first frame and the battle's frame times in
//       the page; with --toyfront, also in the native window under xvfb-run (Mesa's software
//       GL), run for run in turn with the page's, and the ratio of the two medians.
//       --webgl llvmpipe draws the page through Mesa's llvmpipe too (ANGLE on the system's
//       EGL), so that both hosts share one rasterizer; chromium's SwiftShader is the default.
//       --stats also prints each run's time per zone of the frame (the game's --stats) in
//       both hosts: in the page, "finish" is the wait for the browser's GPU process to draw
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

function options(argv) {
  const o = {};
  for (let i = 0; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, '');
    if (name === 'measure' || name === 'stats') o[name] = true;
    else o[name.replace(/-(.)/g, (_, c) => c.toUpperCase())] = argv[++i];
  }
  return o;
}

const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// Any static server does; this one is the test's own, on a free port of the loopback.
function serve(site) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = path.join(site, rel === '/' ? 'index.html' : rel);
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

// The page's WebGL: chromium's own software Vulkan, or ANGLE on Mesa's EGL held to llvmpipe
// (the rasterizer the window tests draw with).
const WebGl = {
  swiftshader: { args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'], env: {} },
  llvmpipe: { args: ['--use-angle=gl-egl'], env: { LIBGL_ALWAYS_SOFTWARE: '1' } },
};

async function launch(profile, webgl = 'swiftshader') {
  const gl = WebGl[webgl];
  if (!gl) throw new Error(`--webgl ${webgl}: one of ${Object.keys(WebGl).join(', ')}`);
  const args = [
    ...gl.args, '--ignore-gpu-blocklist',
    '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--autoplay-policy=no-user-gesture-required',
    '--window-size=540,960',
  ];
  // Chromium's sandbox refuses to start as root; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir: profile, args,
    env: { ...process.env, ...gl.env },
    defaultViewport: { width: 540, height: 960, hasTouch: true, isMobile: true },
  });
}

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

function lastDump(lines) {
  const dumps = lines.filter(l => l.startsWith('{'));
  return dumps.length ? JSON.parse(dumps[dumps.length - 1]) : null;
}

async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  page.on('pageerror', e => errors.push(String(e)));
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function playScript(browser, base, o, script) {
  const errors = [];
  const query = new URLSearchParams({ seed: o.seed || '0', script });
  if (o.quality) query.set('quality', o.quality);
  if (o.measure) query.set('frame-times', '1');
  if (o.stats) query.set('stats', '1');
  if (o.renderScale) query.set('render-scale', o.renderScale);
  const page = await openPage(browser, `${base}/index.html?${query}`, errors);
  await page.waitForFunction('window.toyfront && window.toyfront.scriptRc !== null',
                             { timeout: 240000, polling: 200 });
  const result = await page.evaluate(async () => {
    await window.toyfront.saved();
    return { rc: window.toyfront.scriptRc, output: window.toyfront.output,
             errors: window.toyfront.errors, saveError: window.toyfront.saveError };
  });
  return { page, errors, ...result };
}

async function check(o) {
  const work = path.resolve(o.work);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const script = fs.readFileSync(o.script, 'utf8');
  const server = await serve(path.resolve(o.site));
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await launch(path.join(work, 'profile'));
  try {
    const run = await playScript(browser, base, o, script);
    if (run.rc !== 0) fail(`the script stopped with ${run.rc}: ${run.errors.slice(-5).join(' | ')}`);
    if (run.saveError) fail('the browser storage was not used: ' + run.saveError);
    const pageDump = lastDump(run.output);
    if (!pageDump) throw new Error('the page printed no dump');

    // The last frame, as the canvas shows it.
    const shot = path.join(work, 'page.png');
    await run.page.screenshot({ path: shot });
    try {
      execFileSync(o.pngcheck, [shot], { stdio: 'inherit' });
    } catch {
      fail('the screenshot shows no scene: ' + shot);
    }

    // The same script and seed in the native runner: the same final state.
    const prefs = path.join(work, 'native.db');
    const native = execFileSync(o.toyfront, ['script', o.script, '--seed', o.seed || '0',
                                             '--prefs', prefs], { encoding: 'utf8' });
    const nativeDump = lastDump(native.split('\n'));
    for (const key of Object.keys(nativeDump)) {
      const a = JSON.stringify(pageDump[key]);
      const b = JSON.stringify(nativeDump[key]);
      if (a !== b) fail(`the page's ${key} differs from the runner's:\n  page:   ${a}\n  native: ${b}`);
    }
    await run.page.close();

    // A new visit: the game starts from the save the browser kept.
    const errors = [];
    const page = await openPage(browser, `${base}/index.html`, errors);
    await page.waitForFunction('window.toyfront && window.toyfront.firstFrameAt !== null',
                               { timeout: 60000, polling: 100 });
    const live = JSON.parse(await page.evaluate(() => window.toyfront.dump()));
    for (const [what, get] of [['coins', d => d.coins], ['level', d => d.level.LevelNo],
                               ['shown level', d => d.level.VisibleLevelId]]) {
      if (get(live) !== get(pageDump)) {
        fail(`the ${what} did not survive the reload: ${get(live)}, was ${get(pageDump)}`);
      }
    }
    console.log(`page: coins ${live.coins}, level ${live.level.LevelNo} after the reload`);

    // A finger on the privacy prompt's Accept button (the script's save never accepted it):
    // touch reaches the game, and the live game's change is kept as the script's was.
    const accepted = async () =>
      JSON.parse(await page.evaluate(() => window.toyfront.dump())).prefs.PrivacyPolicy === 1;
    const until = Date.now() + 60000;
    while (!(await accepted()) && Date.now() < until) {
      // The Accept button of the prompt, in the 540 x 960 page.
      await page.touchscreen.tap(270, 650);
      await new Promise(r => setTimeout(r, 1000));
    }
    if (!(await accepted())) fail('a tap on the privacy prompt did not accept it');
    await page.evaluate(() => window.toyfront.saved());
    if (errors.length) fail('the page reported errors: ' + errors.join(' | '));
    await page.close();

    const again = await openPage(browser, `${base}/index.html`, errors);
    await again.waitForFunction('window.toyfront && window.toyfront.firstFrameAt !== null',
                                { timeout: 60000, polling: 100 });
    const kept = JSON.parse(await again.evaluate(() => window.toyfront.dump()));
    if (kept.prefs.PrivacyPolicy !== 1) fail('the accepted privacy policy did not survive a reload');

    // A hidden tab stands still: no game time passes until it shows again.
    const gameTime = async () => JSON.parse(await again.evaluate(() => window.toyfront.dump())).time;
    const setHidden = hidden => again.evaluate(h => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible',
                                                           configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const pause = ms => new Promise(r => setTimeout(r, ms));
    await setHidden(true);
    await pause(300);
    const hiddenAt = await gameTime();
    await pause(1500);
    const stillAt = await gameTime();
    if (stillAt !== hiddenAt) fail(`game time went on in a hidden tab: ${hiddenAt} to ${stillAt}`);
    await setHidden(false);
    await pause(1500);
    const shownAt = await gameTime();
    if (!(shownAt > stillAt)) fail(`game time did not go on once the tab showed: ${shownAt}`);
    await again.evaluate(() => window.toyfront.saved());
    await again.close();

    // A damaged store: set aside as it is, and the game starts afresh, as on the desktop.
    const damaged = await browser.newPage();
    damaged.on('pageerror', e => errors.push(String(e)));
    await damaged.evaluateOnNewDocument(() => {
      window.toyfrontBeforeStart = (FS, dir) => {
        for (const name of FS.readdir(dir)) {
          if (name.startsWith('prefs.db')) FS.unlink(dir + '/' + name);
        }
        FS.writeFile(dir + '/prefs.db', 'SQLite format 3\0' + 'a torn page '.repeat(400));
      };
    });
    await damaged.goto(`${base}/index.html`, { waitUntil: 'load' });
    await damaged.waitForFunction('window.toyfront && window.toyfront.firstFrameAt !== null',
                                  { timeout: 60000, polling: 100 });
    const fresh = JSON.parse(await damaged.evaluate(() => window.toyfront.dump()));
    const files = await damaged.evaluate(async () => {
      await window.toyfront.saved();
      return FS.readdir('/save');
    });
    if (!files.includes('prefs.db.damaged-1')) fail('the damaged save was not set aside: ' + files);
    if (fresh.coins === live.coins) fail('the game did not start afresh from a damaged save');
    await damaged.close();
    const after = await openPage(browser, `${base}/index.html`, errors);
    await after.waitForFunction('window.toyfront && window.toyfront.firstFrameAt !== null',
                                { timeout: 60000, polling: 100 });
    const kept2 = await after.evaluate(() => FS.readdir('/save'));
    if (!kept2.includes('prefs.db.damaged-1')) fail('the set-aside copy was not kept: ' + kept2);
    if (errors.length) fail('the page reported errors: ' + errors.join(' | '));
    await after.close();

    // A script's ?quality and ?render-scale hold as the window's options do (the measured
    // battles rest on them), both away from the levels the game would choose itself.
    const fixed = await playScript(browser, base, { quality: '2', renderScale: '0.75' },
                                   'wait 0.5\ndump');
    const perf = lastDump(fixed.output)?.performance;
    if (fixed.rc !== 0 || !perf || perf.quality !== 2 || perf.renderScale !== 0.75) {
      fail('the page did not play at ?quality=2&render-scale=0.75: ' + JSON.stringify(perf));
    }
    await fixed.page.close();
  } finally {
    await browser.close();
    server.close();
  }
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const n = s.length;
  return n ? (n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2) : NaN;
}

// Nearest rank, as the game's own frame statistics count it.
function p99(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[Math.max(0, Math.ceil(0.99 * s.length) - 1)] : NaN;
}

// The frames the script plays after it taps the battle button: its last ones.
function battleFrames(script) {
  let frames = 0, counting = false;
  for (const line of script.split('\n').map(l => l.trim())) {
    if (/^tap\s+Battle_Btn\b/.test(line)) counting = true;
    else if (counting && /^wait\s/.test(line)) frames += Math.round(Number(line.split(/\s+/)[1]) * 60);
    else if (counting && /^frames\s/.test(line)) frames += Number(line.split(/\s+/)[1]);
  }
  if (!frames) throw new Error('the battle script waits for nothing after "tap Battle_Btn"');
  return frames;
}

const fmt = ms => ms.toFixed(2).padStart(7);

// The per-zone lines of the game's --stats report, from its standard error.
function zoneTable(lines) {
  const from = lines.findIndex(l => /^stats: /.test(l));
  if (from < 0) return [];
  const to = lines.findIndex((l, i) => i > from && /^draw calls:|^scene:/.test(l));
  return lines.slice(from, to < 0 ? undefined : to);
}

// The same script in the native window on a virtual display, at the same quality and scale.
function nativeFrames(o, battle, quality, work) {
  const times = path.join(work, 'native-times.txt');
  const prefs = path.join(work, 'native.db');
  for (const f of [times, prefs]) fs.rmSync(f, { force: true });
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', o.toyfront,
                                      '--script', battle, '--prefs', prefs, '--quality',
                                      quality, '--render-scale', o.renderScale,
                                      '--frame-times', times, '--frame-stats',
                                      ...(o.stats ? ['--stats'] : [])],
                        { env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' },
                          stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the window's script stopped with ${run.status}: ${run.stderr}`);
  const out = run.stdout;
  const renderer = (out.match(/renderer: (.*)$/m) || [])[1] || 'unknown';
  return { renderer, zones: zoneTable(run.stderr.split('\n')),
           times: fs.readFileSync(times, 'utf8').split('\n').filter(Boolean).map(Number) };
}

// The driver behind the page's WebGL, as the page's own renderer name reads it.
async function pageRenderer(browser) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
  } finally {
    await page.close();
  }
}

async function measure(o) {
  const site = path.resolve(o.site);
  let total = 0;
  for (const f of ['index.html', 'toyfront.js', 'toyfront.wasm', 'toyfront.data']) {
    const gz = zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
    console.log(`${f}: ${fs.statSync(path.join(site, f)).size} bytes, ${gz} gzip`);
    total += gz;
  }
  console.log(`download (gzip): ${(total / 1e6).toFixed(2)} MB`);
  const server = await serve(site);
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'toyfront-web-'));
  const browser = await launch(profile, o.webgl);
  try {
    console.log(`page's renderer: ${await pageRenderer(browser)}`);
    const firsts = [];
    for (let i = 0; i < 3; ++i) {
      const page = await openPage(browser, `${base}/index.html`, []);
      await page.waitForFunction('window.toyfront && window.toyfront.firstFrameAt !== null',
                                 { timeout: 60000, polling: 50 });
      firsts.push(await page.evaluate(() => window.toyfront.firstFrameAt));
      await page.close();
    }
    console.log(`first frame: ${firsts.map(t => t.toFixed(0)).join(', ')} ms after the page began loading`);
    if (!o.battle) return;
    const script = fs.readFileSync(o.battle, 'utf8');
    const count = battleFrames(script);
    const runs = Number(o.runs || 3);
    o.renderScale = o.renderScale || '1';
    console.log(`battle: the last ${count} frames of ${path.basename(o.battle)}, render scale ` +
                `${o.renderScale}, ${runs} runs per host, median and p99 in ms`);
    let windowRenderer = null;
    for (const quality of (o.quality || '1').split(',')) {
      const pooled = { page: [], native: [] };
      for (let run = 1; run <= runs; ++run) {
        const line = [`quality ${quality} run ${run}:`];
        const played = await playScript(browser, base, { ...o, quality }, script);
        if (played.rc !== 0) throw new Error(`the page's script stopped with ${played.rc}`);
        const page = (await played.page.evaluate(() => window.toyfront.frameTimes())).slice(-count);
        await played.page.close();
        pooled.page.push(...page);
        line.push(`page ${fmt(median(page))} ${fmt(p99(page))}`);
        const zones = [];
        if (o.stats) zones.push('page ' + zoneTable(played.errors).join('\npage '));
        if (o.toyfront) {
          const run = nativeFrames(o, path.resolve(o.battle), quality, profile);
          if (!windowRenderer) {
            windowRenderer = run.renderer;
            console.log(`window's renderer: ${windowRenderer}`);
          }
          const native = run.times.slice(-count);
          pooled.native.push(...native);
          line.push(`  window ${fmt(median(native))} ${fmt(p99(native))}`);
          if (o.stats) zones.push('window ' + run.zones.join('\nwindow '));
        }
        // The machine's load as the run ends: a shared machine's figures swing with it.
        line.push(`  load ${os.loadavg()[0].toFixed(1)}`);
        console.log(line.join(''));
        if (zones.length) console.log(zones.join('\n'));
      }
      const summary = [`quality ${quality}, all runs: page ${fmt(median(pooled.page))} ` +
                       `${fmt(p99(pooled.page))}`];
      if (o.toyfront) {
        summary.push(`  window ${fmt(median(pooled.native))} ${fmt(p99(pooled.native))}` +
                     `  ratio of medians ${(median(pooled.page) / median(pooled.native)).toFixed(2)}`);
      }
      console.log(summary.join(''));
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const o = options(process.argv.slice(2));
(o.measure ? measure(o) : check(o)).catch(e => {
  console.error('FAIL: ' + (e.stack || e));
  process.exitCode = 1;
});
