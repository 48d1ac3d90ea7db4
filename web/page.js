// Starts the game in the page: the query options become the game's command line, the navigation library
// is made ready before the game's first scene bakes, the download shows its progress, and the page's
// lifecycle (hidden, closed) reaches the game so it saves in time.

const canvas = document.getElementById('canvas');
const loading = document.getElementById('loading');
const status = document.getElementById('status');
const fill = document.getElementById('fill');

// ?testing, ?autopilot, ?trace, ?seed=N (the game checks the options and says what is wrong with them).
const query = new URLSearchParams(location.search);
const args = ['--data-dir', '/save'];
for (const flag of ['testing', 'autopilot', 'trace']) if (query.has(flag)) args.push(`--${flag}`);
if (query.has('seed')) args.push('--seed', query.get('seed'));
// ?bench=N: N logic frames of the play scene timed headlessly, the mean printed as JSON.
if (query.has('bench')) args.push('--bench', query.get('bench') || '600');

function showStatus(text, part) {
  status.textContent = text;
  if (part !== undefined) fill.style.width = `${Math.round(part * 100)}%`;
}

// The game's standard error carries its log: errors to the console's errors, the rest as they are.
function logLine(line) {
  if (/\[(error|critical)\]|^game: /.test(line)) console.error(line);
  else if (/\[warning\]/.test(line)) console.warn(line);
  else console.log(line);
}

window.Module = {
  canvas,
  arguments: args,
  print: (line) => console.log(line),
  printErr: logLine,
  setStatus(text) {
    // "Downloading data... (done/total)" while the level data comes in.
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (m) showStatus('Loading', Math.min(1, Number(m[1]) / Number(m[2])));
    else if (text) showStatus(text);
  },
  // The download is in; the bar stays up, full, until the game has drawn its first frame (its loading
  // scene), so the page is never blank in between.
  onRuntimeInitialized() {
    showStatus('Loading', 1);
  },
  campFirstFrame() {
    loading.style.display = 'none';
  },
  onAbort(what) {
    loading.style.display = '';
    showStatus(`The game stopped: ${what}`);
  },
};

// No page gestures of the browser's own: pinch zoom, double-tap zoom, the long-press menu.
document.addEventListener('contextmenu', (e) => e.preventDefault());
document.addEventListener('touchmove', (e) => e.preventDefault(), {passive: false});
document.addEventListener('gesturestart', (e) => e.preventDefault());
document.addEventListener('dblclick', (e) => e.preventDefault());

// Browsers keep sound off until a person touches the page.
function startSound() {
  const context = window.Module.SDL2 && window.Module.SDL2.audioContext;
  if (context && context.state !== 'running') context.resume();
}
for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown'])
  document.addEventListener(type, startSound, {capture: true});

// Hidden may be the last the page sees of itself on a phone; pagehide is when it goes for good.
function leaving() {
  if (window.Module._camp_page_leaving) window.Module._camp_page_leaving();
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') leaving();
});
window.addEventListener('pagehide', leaving);

showStatus('Loading', 0);
// Everything the game needs is asked for at once: the navigation library and the game download side by
// side, and the game waits for the library before its main starts (pre.js).
// Making a WebGL context can take a while on a phone: it is made now, while the downloads run, with the
// attributes the game asks for, so the game's own request finds it made.
canvas.getContext('webgl2', {alpha: false, antialias: false, depth: false, stencil: false,
  premultipliedAlpha: true, preserveDrawingBuffer: false, powerPreference: 'default'});
window.Module.campNavReady = Promise.all([import('./recast-navigation.wasm.js'), import('./navigation.js')])
    .then(async ([recast, navigation]) => {
      window.Module.campNav = navigation.createNavigation(await recast.default());
    });
const script = document.createElement('script');
script.src = 'game.js';
document.body.appendChild(script);
