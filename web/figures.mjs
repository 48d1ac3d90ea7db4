// The page's figures beside the native ones: the logic frame (?bench, beside `game --bench` when
// CAMP_NATIVE_GAME names a native release game, run in turns with the browser), the first frame of play
// from a warm cache (from the navigation's start), the bytes sent, and screenshots of the play scene and
// of an invasion in portrait and landscape. node web/figures.mjs [BUILD_DIR] [OUT_DIR]
import {resolve, join} from 'node:path';
import {mkdirSync, readdirSync, statSync} from 'node:fs';
import {execFileSync} from 'node:child_process';
import {serve, launch, newProfile, openGame, waitFor, sceneLoaded, phone, phoneLandscape} from './browser.mjs';

const dir = resolve(process.argv[2] || 'build/web');
const out = resolve(process.argv[3] || 'build/web-figures');
const runs = Number(process.env.CAMP_FIGURE_RUNS || 3);
mkdirSync(out, {recursive: true});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const server = await serve(dir);
const figures = {};
try {
  // Sent bytes: the brotli copies the server sends.
  figures.bytesSent = readdirSync(dir).filter((f) => f.endsWith('.br')).reduce((n, f) => n + statSync(join(dir, f)).size, 0);

  // A first visit fills the cache; each later one is timed from the navigation's start to the play
  // scene's load, with the loading scene's start on the way.
  const profile = newProfile();
  let browser = await launch(profile);
  let game = await openGame(browser, `${server.url}?trace&seed=1`);
  await waitFor(game, 'the play scene', () => sceneLoaded(game, 'Battle Scene'), 90);
  await browser.close();
  const warm = [];
  for (let i = 0; i < runs; ++i) {
    browser = await launch(profile);
    const page = await browser.newPage();
    await page.setViewport(phone);
    const at = {};
    page.on('console', (m) => {
      const scene = /"sceneLoaded","scene":"([^"]+)"/.exec(m.text());
      if (scene && !at[scene[1]]) at[scene[1]] = Date.now();
    });
    await page.goto(`${server.url}?trace&seed=1`, {waitUntil: 'load'});
    const origin = await page.evaluate(() => performance.timeOrigin);
    const loaded = Date.now();
    while (!at['Battle Scene'] && Date.now() - origin < 60000) await sleep(20);
    warm.push({pageLoadSeconds: (loaded - origin) / 1000, loadingSceneSeconds: (at.Loading - origin) / 1000,
      playSeconds: (at['Battle Scene'] - origin) / 1000});
    await browser.close();
  }
  figures.warm = warm;
  figures.firstPlayFrameSecondsWarm = median(warm.map((w) => w.playSeconds));

  // The play scene, then an invasion (the test key Space), in both orientations.
  browser = await launch(newProfile());
  game = await openGame(browser, `${server.url}?testing&trace&seed=1`);
  await waitFor(game, 'the play scene', () => sceneLoaded(game, 'Battle Scene'), 90);
  await sleep(4000);
  const shoot = async (name) => {
    await game.page.setViewport(phone);
    await sleep(1500);
    await game.page.screenshot({path: join(out, `${name}-portrait.png`)});
    await game.page.setViewport(phoneLandscape);
    await sleep(1500);
    await game.page.screenshot({path: join(out, `${name}-landscape.png`)});
    await game.page.setViewport(phone);
  };
  await shoot('play');
  await sleep(1500);
  figures.canvasPortrait = await game.page.evaluate(() => [canvas.width, canvas.height]);
  await game.page.keyboard.press('Space');
  await sleep(5000);
  await shoot('invasion');
  figures.errors = game.errors;
  await browser.close();

  // The logic frame, in turns with the native game when one is named.
  const bench = [], native = [];
  for (let i = 0; i < runs; ++i) {
    browser = await launch(newProfile());
    game = await openGame(browser, `${server.url}?bench=600`);
    await waitFor(game, 'the bench', () => game.lines.some((l) => l.bench), 180);
    bench.push(game.lines.find((l) => l.bench));
    await browser.close();
    if (process.env.CAMP_NATIVE_GAME)
      native.push(JSON.parse(execFileSync(process.env.CAMP_NATIVE_GAME, ['--bench', '600'], {encoding: 'utf8'})));
  }
  figures.bench = {runs: bench, meanMs: median(bench.map((b) => b.meanMs)), firstRunMs: median(bench.map((b) => b.firstRunMs))};
  if (native.length)
    figures.native = {runs: native, meanMs: median(native.map((b) => b.meanMs)), firstRunMs: median(native.map((b) => b.firstRunMs))};
} finally {
  server.stop();
}
console.log(JSON.stringify(figures, null, 1));
