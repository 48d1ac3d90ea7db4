// Drives the built page in headless chromium with a phone's screen and touch, for the browser test, the
// screenshots and the figures. The page's trace (?trace) arrives as console lines: JSON objects.
import {spawn} from 'node:child_process';
import {mkdtempSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, dirname} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
export const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
export const phoneLandscape = {...phone, width: 844, height: 390, isLandscape: true};

// Serves DIR on a free port of 127.0.0.1; resolves to {url, stop}.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn(process.execPath, [join(here, 'serve.mjs'), dir, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
    server.on('error', reject);
    server.stdout.once('data', (chunk) => resolve({url: chunk.toString().trim(), stop: () => server.kill()}));
  });
}

export function newProfile() {
  return mkdtempSync(join(tmpdir(), 'camp-browser-'));
}

export async function launch(profile, extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CAMP_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--ignore-gpu-blocklist', '--no-first-run', '--no-default-browser-check', ...extraArgs],
  });
}

// Opens URL on a phone's screen and listens: the trace's lines, its latest state, and every error the page
// told its console or threw.
export async function openGame(browser, url, viewport = phone) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.setUserAgent(
      'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36');
  const game = {page, lines: [], events: [], state: null, errors: [], log: []};
  page.on('console', (msg) => {
    const text = msg.text();
    if (msg.type() === 'error') game.errors.push(text);
    if (text.startsWith('{')) {
      try {
        const line = JSON.parse(text);
        game.lines.push(line);
        if (line.state) game.state = line.state;
        if (line.event) game.events.push(line);
        return;
      } catch {
        // not a trace line
      }
    }
    game.log.push(text);
  });
  page.on('pageerror', (e) => game.errors.push(String(e)));
  await page.goto(url, {waitUntil: 'load'});
  return game;
}

export async function waitFor(game, what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (test()) return;
    if (game.errors.length) throw new Error(`${what}: the page reported ${game.errors.join(' | ')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${what}: not within ${seconds} s (last log: ${game.log.slice(-5).join(' | ')})`);
}

export const sceneLoaded = (game, name) => game.events.some((e) => e.event === 'sceneLoaded' && e.scene === name);

// A finger on the page's CSS pixels: down at `from`, along to `to` in `steps`, held, then up.
export async function drag(game, from, to, {steps = 20, stepMs = 30, holdMs = 1500} = {}) {
  const cdp = await game.page.createCDPSession();
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
      {type, touchPoints: p ? [{x: p[0], y: p[1], id: 1, radiusX: 5, radiusY: 5, force: 1}] : []});
  await touch('touchStart', from);
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    await touch('touchMove', [from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]);
    await new Promise((r) => setTimeout(r, stepMs));
  }
  const end = Date.now() + holdMs;
  while (Date.now() < end) {
    await touch('touchMove', to);
    await new Promise((r) => setTimeout(r, 100));
  }
  await touch('touchEnd', null);
  await cdp.detach();
}
