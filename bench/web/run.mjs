// The web page on a full library (65,534 entries, then one more) in Debian's chromium:
// time to the first rows after the page's HTML (one opening, then five more),
// a scroll from top to bottom, a click on a row, DOM nodes, JS heap, and the
// bytes that reach the page for one new recording.
//
// The first rows' times, each from the end of the page's HTML (navigation
// responseEnd), in the page's own clock:
// - in the DOM: a mutation observer sees the first row with data;
// - after the next paint: requestAnimationFrame, then setTimeout; an upper
//   bound on the paint, as it holds the page's own work after that paint;
// - on screen: Element Timing of the first row's first cell (the bench sets
//   its elementtiming attribute as the row arrives): the presentation time
//   of the frame that first shows it, which is what the 300 ms goal is
//   about; beside it the time of the rendering update that painted it;
// - first contentful paint: the page's first frame with any content; it
//   shows the rows only when it is the same frame as the row's.
//
//   node run.mjs [build folder]    (default: ../../build)
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import puppeteer from 'puppeteer-core';

const build = resolve(process.argv[2] || new URL('../../build', import.meta.url).pathname);
const work = mkdtempSync(join(tmpdir(), 'mg-web-bench-'));
const records = join(work, 'records');
const load = () => loadavg().map((x) => x.toFixed(2)).join(' ');

async function startServer() {
  const server = spawn(join(build, 'bench/bench_web_server'), [records], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: server.stdout });
  const next = () => new Promise((ok) => lines.once('line', ok));
  const url = (await next()).replace(/^url /, '');
  return { server, url, next };
}

// Marks the first row with data as it arrives: when it is in the DOM, the
// next paint after that, and (by Element Timing on its first cell) the
// frame that shows it.
async function watchFirstRows(tab) {
  await tab.evaluateOnNewDocument(() => {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.identifier === 'first-row') window.firstRowShown = e;
      }
    }).observe({ type: 'element', buffered: true });
    new MutationObserver((_, obs) => {
      const cell = document.querySelector('#samples tbody tr[data-file] td');
      if (cell) {
        window.firstRowsAt = performance.now();
        // Set before the frame that paints the row is made.
        cell.setAttribute('elementtiming', 'first-row');
        requestAnimationFrame(() => setTimeout(() => { window.firstPaintAt = performance.now(); }, 0));
        obs.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  });
}

// [in the DOM, after the next paint, first contentful paint, on screen (the
// frame's presentation), that frame's rendering update], in ms after the
// page's HTML.
async function firstRowTimes(tab) {
  await tab.waitForFunction(() => window.firstPaintAt !== undefined && window.firstRowShown !== undefined,
    { timeout: 60000 });
  return tab.evaluate(() => {
    const end = performance.getEntriesByType('navigation')[0].responseEnd;
    const fcp = performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN;
    const shown = window.firstRowShown;
    // renderTime is the frame's presentation where chromium knows it;
    // paintTime (the rendering update) is missing in older chromium.
    return [window.firstRowsAt - end, window.firstPaintAt - end, fcp - end, shown.renderTime - end,
      (shown.paintTime ?? NaN) - end];
  });
}

async function main() {
  console.log(`load average at start: ${load()} (${cpus().length} cores)`);
  // One short of the most the library lists, so the new recording fits.
  execFileSync(join(build, 'bench/bench_fill_library'), [records, '65534', 'varied'], { stdio: 'inherit' });
  const { server, url, next } = await startServer();
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run',
      // Frames as soon as the work is done, so a click's time is its own work
      // rather than the wait for the next 60 Hz frame.
      '--disable-frame-rate-limit', '--disable-gpu-vsync'],
  });
  const results = {};
  try {
    const page = await browser.newPage();
    page.on('console', (m) => console.log('page:', m.text()));
    await page.setViewport({ width: 1280, height: 800 });
    await watchFirstRows(page);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const first = await firstRowTimes(page);
    [results.firstRows, results.firstPaint, results.fcp] = first;
    [, , , results.shown, results.shownPaint] = first;
    // Five more openings in fresh tabs (the session kept): on a loaded
    // machine one opening says little.
    const again = [];
    for (let i = 0; i < 5; ++i) {
      const tab = await browser.newPage();
      await tab.setViewport({ width: 1280, height: 800 });
      await watchFirstRows(tab);
      await tab.goto(url.replace(/\?token=.*/, ''), { waitUntil: 'domcontentloaded' });
      again.push(await firstRowTimes(tab));
      await tab.close();
    }
    results.firstRowsAgain = again.map((x) => x[0]).sort((a, b) => a - b);
    results.firstPaintAgain = again.map((x) => x[1]).sort((a, b) => a - b);
    // The browser's first contentful paint; it shows the rows only when it
    // comes after they are in the DOM (the page holds its first frame back
    // until then).
    results.fcpAgain = again.map((x) => x[2] >= x[0] ? x[2] : NaN).sort((a, b) => a - b);
    if (!(results.fcp >= results.firstRows)) results.fcp = NaN;
    results.shownAgain = again.map((x) => x[3]).sort((a, b) => a - b);
    results.shownPaintAgain = again.map((x) => x[4]).sort((a, b) => a - b);
    // Openings whose first frame with content came before the rows.
    results.early = [first, ...again].filter((x) => x[2] < x[3]).length;
    // Where the first opening's time went, from the end of the HTML.
    results.firstSteps = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const at = (x) => (x - nav.responseEnd).toFixed(0);
      const steps = performance.getEntriesByType('resource')
        .filter((r) => r.startTime < window.firstRowsAt)
        .map((r) => `${r.name.replace(/^.*\//, '/').replace(/\?.*/, '')} ${at(r.startTime)}-${at(r.responseEnd)}`);
      steps.push(`DOM parsed ${at(nav.domInteractive)}`);
      return steps.join(', ');
    });

    // Top to bottom in 40 steps, each step until its rows hold data.
    const scrollStart = Date.now();
    let worstStep = 0;
    for (let i = 1; i <= 40; ++i) {
      const s0 = Date.now();
      await page.evaluate((f) => {
        const box = document.getElementById('tableBox');
        box.scrollTop = (box.scrollHeight - box.clientHeight) * f;
      }, i / 40);
      await page.waitForFunction(() => document.querySelector('#samples tbody tr[data-file]') &&
        !document.querySelector('#samples tbody tr.pending'), { polling: 'mutation', timeout: 30000 })
        .catch(async (e) => {
          console.log(await page.evaluate(() => JSON.stringify({ top: document.getElementById('tableBox').scrollTop,
            drawn: state.drawn, blocks: [...state.blocks.keys()], held: Object.keys(state.rows).filter((k) => k % 50 === 0 || k % 100 === 99).join(),
            pending: document.querySelectorAll('#samples tbody tr.pending').length,
            after: (state.drawn = '', render(), document.querySelectorAll('#samples tbody tr.pending').length) })));
          throw e;
        });
      worstStep = Math.max(worstStep, Date.now() - s0);
    }
    results.scroll = { total: Date.now() - scrollStart, worstStep,
      last: await page.evaluate(() => [...document.querySelectorAll('#samples tbody tr[data-file]')].pop().dataset.file) };

    // A click on a drawn row until the next frame.
    results.click = await page.evaluate(async () => {
      const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
      const times = [];
      for (let i = 0; i < 21; ++i) {
        await frame();
        const rows = document.querySelectorAll('#samples tbody tr[data-file]');
        if (!rows.length) throw new Error('no rows drawn: ' + document.querySelector('#samples tbody').innerHTML.slice(0, 300));
        const row = rows[(i * 7) % rows.length];
        const t0 = performance.now();
        row.click();
        await frame();
        times.push(performance.now() - t0);
      }
      times.sort((a, b) => a - b);
      return { median: times[10], worst: times[20] };
    });
    results.domNodes = await page.evaluate(() => document.getElementsByTagName('*').length);
    const metrics = await page.metrics();
    results.heapMB = metrics.JSHeapUsedSize / 1e6;

    // One new recording: what reaches the page until it shows it.
    await page.evaluate(() => { document.getElementById('tableBox').scrollTop = 0; });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    let bytes = 0;
    let requests = 0;
    cdp.on('Network.eventSourceMessageReceived', (m) => {
      if (m.eventName === 'library') bytes += Buffer.byteLength('event: library\ndata: ' + m.data + '\n\n');
    });
    cdp.on('Network.requestWillBeSent', () => { ++requests; });
    cdp.on('Network.loadingFinished', (m) => { bytes += m.encodedDataLength; });
    server.stdin.write('add\n');
    await next();
    await page.waitForFunction(() => {
      const top = document.querySelector('#samples tbody tr[data-index="0"]');
      return top && top.dataset.file === '20991231-000001.wav';
    }, { timeout: 30000 }).catch(async (e) => {
      console.log(await page.evaluate(() => JSON.stringify({ rev: state.revision, matched: state.matched,
        top: document.querySelector('#samples tbody tr[data-index]').outerHTML.slice(0, 200) })));
      throw e;
    });
    results.newRecording = { bytes, requests };
  } finally {
    await browser.close();
    server.kill();
    rmSync(work, { recursive: true, force: true });
  }
  console.log(`load average at end: ${load()}`);
  console.log('| what | figure | goal |');
  console.log('| --- | --- | --- |');
  console.log(`| first rows after the page's HTML | ${results.firstRows.toFixed(0)} ms (${results.firstSteps}) | 300 ms |`);
  const again = results.firstRowsAgain;
  console.log(`| first rows, five more openings | median ${again[2].toFixed(0)} ms (${again.map((x) => x.toFixed(0)).join(', ')}) | 300 ms |`);
  const painted = results.firstPaintAgain;
  console.log(`| the paint that shows them: first opening; five more | ${results.firstPaint.toFixed(0)} ms; median ${painted[2].toFixed(0)} ms (${painted.map((x) => x.toFixed(0)).join(', ')}) | - |`);
  const fcp = results.fcpAgain;
  console.log(`| first contentful paint (rows shown): first opening; five more | ${results.fcp.toFixed(0)} ms; median ${fcp[2].toFixed(0)} ms (${fcp.map((x) => x.toFixed(0)).join(', ')}) | - |`);
  const shown = results.shownAgain;
  const shownPaint = results.shownPaintAgain;
  console.log(`| first rows on screen (the frame that shows them, presented): first opening; five more | ${results.shown.toFixed(0)} ms; median ${shown[2].toFixed(0)} ms (${shown.map((x) => x.toFixed(0)).join(', ')}) | 300 ms |`);
  console.log(`| that frame's rendering update: first opening; five more | ${results.shownPaint.toFixed(0)} ms; median ${shownPaint[2].toFixed(0)} ms (${shownPaint.map((x) => x.toFixed(0)).join(', ')}) | - |`);
  console.log(`| openings whose first frame with content had no rows | ${results.early} of 6 | 0 |`);
  console.log(`| scroll top to bottom, 40 steps, rows filled | ${results.scroll.total.toFixed(0)} ms (slowest step ${results.scroll.worstStep.toFixed(0)} ms; last row ${results.scroll.last}) | - |`);
  console.log(`| click on a row, to the next frame | median ${results.click.median.toFixed(1)} ms, slowest ${results.click.worst.toFixed(1)} ms | 16 ms |`);
  console.log(`| DOM nodes | ${results.domNodes} | 3,000 |`);
  console.log(`| JS heap used | ${results.heapMB.toFixed(1)} MB | - |`);
  console.log(`| bytes for one new recording | ${results.newRecording.bytes} B, ${results.newRecording.requests} requests | 4 KB |`);
}

main().catch((e) => { console.error(e); process.exit(1); });
