// The game in a real browser: headless chromium on a phone's screen (390x844, touch), the page built into
// build/web/. The play scene loads; a finger drag walks the survivor; with ?testing the M key adds 1000
// and a save follows; the browser is closed and opened again on the same profile and the currency is
// still there; then a minute of ?autopilot with no error on the console.
// node web/browser-test.mjs [BUILD_DIR] [--autopilot-seconds N]
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {resolve} from 'node:path';
import {serve, launch, newProfile, openGame, waitFor, sceneLoaded, drag} from './browser.mjs';

const dir = resolve(process.argv.find((a, i) => i > 1 && !a.startsWith('--')) || 'build/web');
const autopilotAt = process.argv.indexOf('--autopilot-seconds');
const autopilotSeconds = autopilotAt > 0 ? Number(process.argv[autopilotAt + 1]) : 60;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('the game in the browser', {timeout: 15 * 60 * 1000}, async (t) => {
  const server = await serve(dir);
  const profile = newProfile();
  t.after(() => server.stop());

  await t.test('plays with a finger and keeps its save across a browser restart', async () => {
    let browser = await launch(profile);
    try {
      const game = await openGame(browser, `${server.url}?testing&trace&seed=3`);
      await waitFor(game, 'the play scene', () => sceneLoaded(game, 'Battle Scene'), 90);
      await waitFor(game, 'the first state line of play', () => game.state && game.state.position, 30);
      const before = game.state.position;

      // The floating stick: a finger down in the lower half, dragged up, held.
      await drag(game, [195, 640], [195, 520]);
      await waitFor(game, 'a state line after the drag', () => game.lines.at(-1).state && game.state !== null, 5);
      await sleep(1200);
      const after = game.state.position;
      const walked = Math.hypot(after[0] - before[0], after[2] - before[2]);
      assert.ok(walked > 1, `the survivor walked ${walked.toFixed(2)} m from ${before} to ${after}`);

      // The test key: 1000 currency. Earned currency is saved within seconds of game time (saveWritten
      // is traced once the file is written), and once more when the page goes away (pagehide, as a
      // closing tab or a phone's browser sends it); the write is synced on to IndexedDB.
      const currency = game.state.currency;
      const saves = game.events.filter((e) => e.event === 'saveWritten').length;
      await game.page.keyboard.press('KeyM');
      await waitFor(game, 'the currency from the test key', () => game.state.currency >= currency + 1000, 10);
      await waitFor(game, 'a save of the new currency',
          () => game.events.filter((e) => e.event === 'saveWritten').length > saves, 30);
      assert.ok(!game.events.some((e) => e.event === 'saveFailed'), 'no save failed');
      await game.page.evaluate(() => new Promise((done, fail) => {
        window.Module.onSaveStored = done;
        setTimeout(() => fail(new Error('no sync to IndexedDB within 5 s of pagehide')), 5000);
        window.dispatchEvent(new Event('pagehide'));
      }));
      assert.deepEqual(game.errors, []);
      await browser.close();

      browser = await launch(profile);
      const again = await openGame(browser, `${server.url}?trace`);
      await waitFor(again, 'the play scene after the restart', () => sceneLoaded(again, 'Battle Scene'), 90);
      await waitFor(again, 'a state line after the restart', () => again.state && 'currency' in again.state, 30);
      assert.ok(again.state.currency >= currency + 1000,
          `the currency after the restart is ${again.state.currency}, not at least ${currency + 1000}`);
      assert.deepEqual(again.errors, []);
    } finally {
      await browser.close();
    }
  });

  await t.test(`runs ${autopilotSeconds} s of the demo with no console error`, async () => {
    const browser = await launch(newProfile());
    try {
      const game = await openGame(browser, `${server.url}?autopilot&trace&seed=1`);
      await waitFor(game, 'the play scene', () => sceneLoaded(game, 'Battle Scene'), 90);
      const end = Date.now() + autopilotSeconds * 1000;
      while (Date.now() < end) {
        assert.deepEqual(game.errors, []);
        await sleep(500);
      }
      assert.ok(game.state && game.state.position, 'the demo reported its state');
      assert.deepEqual(game.errors, []);
    } finally {
      await browser.close();
    }
  });
});
