// The page's figures beside the native ones: the logic frame (?bench), the first frame of play from a
// warm cache, and screenshots in portrait and landscape. node web/figures.mjs [BUILD_DIR] [OUT_DIR]
import {resolve, join} from 'node:path';
import {mkdirSync} from 'node:fs';
import {serve, launch, newProfile, openGame, waitFor, sceneLoaded, phone, phoneLandscape} from './browser.mjs';

const dir = resolve(process.argv[2] || 'build/web');
const out = resolve(process.argv[3] || 'build/web-figures');
mkdirSync(out, {recursive: true});
const server = await serve(dir);
const profile = newProfile();
const figures = {};
try {
  // A first visit fills the cache; the second is timed from opening to the play scene's first state line.
  let browser = await launch(profile);
  let game = await openGame(browser, `${server.url}?trace&seed=1`);
  await waitFor(game, 'the play scene', () => sceneLoaded(game, 'Battle Scene'), 90);
  await browser.close();
  browser = await launch(profile);
  const opened = Date.now();
  game = await openGame(browser, `${server.url}?trace&seed=1`);
  let playAt = 0;
  await waitFor(game, 'the play scene (warm)', () => {
    if (!playAt && sceneLoaded(game, 'Battle Scene')) playAt = Date.now();
    return playAt;
  }, 90);
  figures.firstPlayFrameSecondsWarm = (playAt - opened) / 1000;
  await new Promise((r) => setTimeout(r, 4000));
  await game.page.screenshot({path: join(out, 'portrait.png')});
  await game.page.setViewport(phoneLandscape);
  await new Promise((r) => setTimeout(r, 3000));
  await game.page.screenshot({path: join(out, 'landscape.png')});
  figures.canvasLandscape = await game.page.evaluate(() => [canvas.width, canvas.height]);
  await game.page.setViewport(phone);
  await new Promise((r) => setTimeout(r, 1500));
  figures.canvasPortrait = await game.page.evaluate(() => [canvas.width, canvas.height]);
  figures.errors = game.errors;
  await browser.close();

  browser = await launch(newProfile());
  game = await openGame(browser, `${server.url}?bench=600`);
  await waitFor(game, 'the bench', () => game.lines.some((l) => l.bench), 180);
  figures.bench = game.lines.find((l) => l.bench);
  await browser.close();
} finally {
  server.stop();
}
console.log(JSON.stringify(figures, null, 1));
