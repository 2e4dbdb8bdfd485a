'use strict';
// The library page: one view of the library (sort and filter applied by the
// server) of which only the rows in sight are fetched and drawn, kept up to
// date by the changes on the event stream; playback with the recording's
// level strip; the changes (each sent with the session's anti-forgery
// value) and the recorder's live state.

const TEXTS = {
  zh: {
    title: '音频库', play: '播放', stop: '停止', comment: '注释', mark: '标记', delete: '删除',
    deleteMarked: '删除标记的文件', export: '输出', filter: '过滤器', find: '查找：',
    findNext: '开始', cFile: '文件', cDate: '日期', cTime: '时间', cChannel: '声道',
    cLength: '长度', cListened: '监听', cMark: '标记', cComment: '注释', from: '从', to: '到',
    left: '左', right: '右', mono: '单声', startsWith: '起始为：', no: '否', partly: '部分',
    yes: '是', disableAll: '全部禁用', apply: '应用过滤器', cancel: '取消',
    askDelete: (file, comment) => '删除' + file + ' ?' + (comment ? '\n(' + comment + ')' : ''),
    askDeleteMarked: (n) => '删除标记的音频文件 (' + n + ')？',
    noneMarked: '没有找到标记的音频文件！', lost: '与录音机的连接已断开，正在重新连接…',
    notDeleted: (lines) => '无法删除：\n' + lines,
    clearFilter: '清除过滤器', noMatch: '没有符合过滤器的录音。', emptyLibrary: '音频库中还没有录音。',
    sortBy: '排序：', newestFirst: '最新的在前', oldestFirst: '最早的在前', libraryOrder: '音频库顺序',
    longestFirst: '最长的在前', language: '语言', live: '录音机', tools: '命令', player: '播放器',
    levels: '录音的声音级别', recordings: '录音', volume: '分卷：', currentLibrary: '当前音频库',
  },
  en: {
    title: 'Library', play: 'Play', stop: 'Stop', comment: 'Comment', mark: 'Mark',
    delete: 'Delete', deleteMarked: 'Delete marked files', export: 'Download',
    filter: 'Filter', find: 'Find:', findNext: 'Find', cFile: 'File', cDate: 'Date',
    cTime: 'Time', cChannel: 'Channel', cLength: 'Length', cListened: 'Listened',
    cMark: 'Mark', cComment: 'Comment', from: 'from', to: 'to', left: 'Left', right: 'Right',
    mono: 'Mono', startsWith: 'starts with:', no: 'No', partly: 'Partly', yes: 'Yes',
    disableAll: 'Disable all', apply: 'Apply filter', cancel: 'Cancel',
    askDelete: (file, comment) => 'Delete ' + file + '?' + (comment ? '\n(' + comment + ')' : ''),
    askDeleteMarked: (n) => 'Delete the marked recordings (' + n + ')?',
    noneMarked: 'No marked recordings found!', lost: 'Connection to the recorder lost, reconnecting…',
    notDeleted: (lines) => 'Could not delete:\n' + lines,
    clearFilter: 'Clear filter', noMatch: 'No recordings match the filter.',
    emptyLibrary: 'The library has no recordings yet.', sortBy: 'Sort:',
    newestFirst: 'Newest first', oldestFirst: 'Oldest first', libraryOrder: 'Library order',
    longestFirst: 'Longest first', language: 'Language', live: 'Recorder', tools: 'Commands',
    player: 'Player', levels: 'Levels of the recording', recordings: 'Recordings',
    volume: 'Volume:', currentLibrary: 'Current library',
  },
};

// The library's own channel and listened texts, shown in the page's language.
const STORED = { '左': 'left', '右': 'right', '单声': 'mono', '否': 'no', '部分': 'partly', '是': 'yes' };
const COLUMNS = ['file', 'date', 'time', 'channel', 'length', 'listened', 'mark', 'comment'];
const BLOCK = 100;   // rows per fetch
const MARGIN = 20;   // rows drawn above and below the visible ones

const state = {
  csrf: '', lang: 'zh', revision: '', matched: 0, total: 0, rows: [], blocks: new Map(),
  current: -1, currentFile: null, marks: new Map(), sort: 'start', order: 'desc', filter: null,
  search: { started: false, col: 0 }, playing: null, drawn: '', events: null, peaks: null,
  streamAt: 0, volume: '', painted: false, drawnTo: 0,
};
const $ = (id) => document.getElementById(id);
const t = (key) => TEXTS[state.lang][key];

// The texts and names of the elements under `root` in the page's language.
function translate(root) {
  for (const el of root.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  for (const el of root.querySelectorAll('[data-tl]')) el.setAttribute('aria-label', t(el.dataset.tl));
}

function applyLanguage() {
  document.documentElement.lang = state.lang === 'zh' ? 'zh-CN' : 'en';
  translate(document);
  document.title = 'Morrigalstane – ' + t('title');
  showCounts();
}

// A change in the volume shown; an older volume's rows are fetched again
// after it, as no event tells of them.
async function post(path, body, volume = state.volume) {
  const r = await fetch(path, {
    method: 'POST', credentials: 'same-origin',
    headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': state.csrf },
    body: JSON.stringify(volume ? { ...body, volume } : body),
  });
  if (!r.ok) throw new Error(path + ': ' + r.status);
  if (volume && volume === state.volume) refetch();
  return r.json();
}

// ---- the view: sort, filter and the rows fetched so far ----------------------

function viewQuery() {
  const q = new URLSearchParams({ sort: state.sort, order: state.order });
  // An older volume: its own rows (the event stream follows the current one).
  if (state.volume) q.set('volume', state.volume);
  const f = state.filter;
  if (f) {
    q.set('filter', '1');
    if (f.date) { q.set('dateFrom', f.dateFrom); q.set('dateTo', f.dateTo); }
    if (f.time) { q.set('timeFrom', f.timeFrom); q.set('timeTo', f.timeTo); }
    if (f.channel) q.set('channel', f.channel);
    if (f.comment !== undefined) q.set('comment', f.comment);
    if (f.listened !== undefined) q.set('listened', f.listened);
  }
  return q.toString();
}

// Forgets every row and fetches what is in sight.
function refetch() {
  state.rows = [];
  state.blocks = new Map();
  state.drawn = '';
  return fetchBlock(Math.floor(Math.max(state.current, 0) / BLOCK));
}

// A new view: its rows, and an event stream that follows it.
function reload() {
  const first = refetch();
  listen();
  return first;
}

function fetchBlock(b) {
  if (state.blocks.has(b)) return state.blocks.get(b);
  const asked = viewQuery();
  const p = fetch('/api/library?' + asked + '&offset=' + b * BLOCK + '&count=' + BLOCK,
    { credentials: 'same-origin' })
    .then((r) => {
      // A volume left without entries is gone: the choice goes back.
      if (r.status === 404 && state.volume) loadVolumes();
      return r.ok ? r.json() : null;
    })
    .then((data) => { if (data && asked === viewQuery()) takeRows(data, b, p); });
  state.blocks.set(b, p);
  return p;
}

// A block of rows (`p` its fetch) arrived for the view shown.
function takeRows(data, b, p) {
  if (data.revision !== state.revision && state.rows.length) {
    // The library changed under the rows held: start over at this revision.
    state.rows = [];
    state.blocks = new Map([[b, p]]);
  }
  if (!state.volume && Number(data.revision) < state.streamAt) { refetch(); return; }
  state.revision = data.revision;
  state.matched = data.matched;
  state.total = data.total;
  state.rows.length = data.matched;
  data.entries.forEach((e, i) => { state.rows[data.offset + i] = e; });
  showMessage(data.error || '');
  settleCurrent();
  state.drawn = '';
  render();
}

// The selection follows its recording when rows move.
function settleCurrent() {
  if (state.currentFile) {
    const at = state.rows.findIndex((e) => e && e.file === state.currentFile);
    if (at >= 0) state.current = at;
  }
  if (state.current >= state.matched) state.current = state.matched - 1;
  if (state.current < 0 && state.matched) state.current = 0;
  const e = state.rows[state.current];
  if (e) state.currentFile = e.file;
}

// A change from the event stream, applied to the rows held.
function applyChange(d) {
  if (state.volume) return;  // the changes are the current library's
  if (d.from === undefined) {
    // The stream's first word: rows older than it are fetched again (rows
    // still on their way check it themselves).
    state.streamAt = Number(d.revision);
    if (state.revision !== '' && d.revision !== state.revision) refetch();
    return;
  }
  // A full library closed as a volume, or rows gone: the volumes may differ.
  if (d.total < state.total) loadVolumes();
  if (d.reset || d.from !== state.revision) { refetch(); return; }
  const gone = d.removedRows;
  const shift = (row) => { let n = 0; while (n < gone.length && gone[n] < row) ++n; return row - n; };
  for (const p of d.removed) state.rows.splice(p, 1);
  for (const e of state.rows) if (e) e.row = shift(e.row);
  for (const [file, e] of [...state.marks]) {
    if (gone.includes(e.row)) state.marks.delete(file); else e.row = shift(e.row);
  }
  for (const a of d.added) {
    state.rows.splice(a.pos, 0, a.entry);
    if (state.marks.has(a.entry.file)) state.marks.set(a.entry.file, { ...a.entry });
  }
  state.revision = d.revision;
  state.matched = d.matched;
  state.total = d.total;
  state.rows.length = d.matched;
  state.blocks = new Map();  // positions moved: blocks are fetched again as needed
  state.drawn = '';
  settleCurrent();
  render();
}

// ---- the table: only the rows in sight (and a margin) are drawn ----------------

function rowHeight() {
  return window.matchMedia('(max-width: 600px)').matches ? 56 : 24;
}

function cellText(e, col) {
  if (col === 'mark') return state.marks.has(e.file) ? '#' : '';
  const v = e[col];
  if ((col === 'channel' || col === 'listened') && STORED[v]) return t(STORED[v]);
  return v;
}

function spacer(height) {
  const tr = document.createElement('tr');
  tr.className = 'spacer';
  tr.setAttribute('aria-hidden', 'true');
  const td = document.createElement('td');
  td.colSpan = COLUMNS.length;
  td.style.height = height + 'px';
  tr.append(td);
  return tr;
}

function rowElement(e, pos) {
  const tr = document.createElement('tr');
  tr.dataset.index = pos;
  tr.setAttribute('aria-rowindex', pos + 2);
  if (!e) {
    tr.className = 'pending';
    for (let c = 0; c < COLUMNS.length; ++c) tr.append(document.createElement('td'));
    return tr;
  }
  tr.dataset.file = e.file;
  if (pos === state.current) tr.className = 'current';
  tr.setAttribute('aria-selected', pos === state.current ? 'true' : 'false');
  for (const col of COLUMNS) {
    const td = document.createElement('td');
    td.className = 'col-' + col;
    td.textContent = cellText(e, col);
    if (col === 'comment' && e.comment) td.title = e.comment;
    tr.append(td);
  }
  return tr;
}

function render() {
  const box = $('tableBox');
  const h = rowHeight();
  // Before the page's first paint the box is at its top and no taller than
  // the screen: asking its size (or the window's) would lay the page out
  // once more.
  const top = state.painted ? box.scrollTop : 0;
  const height = state.painted ? box.clientHeight : screen.height;
  const first = Math.max(0, Math.floor(top / h) - MARGIN);
  const last = Math.min(state.matched, Math.ceil((top + height) / h) + MARGIN);
  // The selection is not part of it: select() marks its row itself.
  const key = [first, last, state.matched, state.lang, h].join();
  showCounts();
  if (key === state.drawn) return;
  state.drawn = key;
  for (let b = Math.floor(first / BLOCK); b * BLOCK < last; ++b) {
    if (!state.rows[b * BLOCK] || !state.rows[Math.min(last, (b + 1) * BLOCK) - 1]) fetchBlock(b);
  }
  state.drawnTo = last;
  const rows = [spacer(first * h)];
  for (let p = first; p < last; ++p) rows.push(rowElement(state.rows[p], p));
  rows.push(spacer((state.matched - last) * h));
  document.querySelector('#samples tbody').replaceChildren(...rows);
  $('samples').setAttribute('aria-rowcount', state.matched + 1);
}

function showCounts() {
  const filtered = !!state.filter;
  $('filterState').hidden = !filtered;
  $('filterCount').textContent = state.matched + ' / ' + state.total;
  const empty = state.revision !== '' && state.matched === 0;
  $('empty').hidden = !empty;
  $('empty').textContent = empty ? t(state.total ? 'noMatch' : 'emptyLibrary') : '';
  for (const th of document.querySelectorAll('#samples th')) {
    const b = th.querySelector('button');
    if (b && b.dataset.sort === state.sort) {
      th.setAttribute('aria-sort', state.order === 'desc' ? 'descending' : 'ascending');
    } else {
      th.removeAttribute('aria-sort');
    }
  }
  $('sortBy').value = state.sort + ':' + state.order;
}

function select(pos, reveal) {
  if (pos < 0 || pos >= state.matched) return;
  state.current = pos;
  const e = state.rows[pos];
  state.currentFile = e ? e.file : null;
  if (reveal) {
    const box = $('tableBox');
    const h = rowHeight();
    const head = document.querySelector('#samples thead').offsetHeight;
    if (pos * h < box.scrollTop) box.scrollTop = pos * h;
    if ((pos + 1) * h + head > box.scrollTop + box.clientHeight) {
      box.scrollTop = (pos + 1) * h + head - box.clientHeight;
    }
  }
  // Only the rows whose state changes are touched.
  for (const tr of document.querySelectorAll('#samples tbody tr.current')) {
    tr.classList.remove('current');
    tr.setAttribute('aria-selected', 'false');
  }
  const tr = document.querySelector('#samples tbody tr[data-index="' + pos + '"]');
  if (tr) {
    tr.classList.add('current');
    tr.setAttribute('aria-selected', 'true');
  }
  if (reveal) render();
}

// The selected entry, fetched first when it is not held yet.
async function currentEntry() {
  if (state.current < 0) return null;
  if (!state.rows[state.current]) await fetchBlock(Math.floor(state.current / BLOCK));
  return state.rows[state.current] || null;
}

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function setSort(sort, order) {
  state.sort = sort;
  state.order = order;
  state.current = -1;
  state.currentFile = null;
  $('tableBox').scrollTop = 0;
  reload();
}

// ---- commands -----------------------------------------------------------------

// Where the volume shown keeps recording `e`.
function entryPath(what, e, download) {
  const q = new URLSearchParams();
  if (state.volume) q.set('volume', state.volume);
  if (download) q.set('download', '1');
  const query = q.toString();
  return '/api/' + what + '/' + e.row + '/' + encodeURIComponent(e.file) + (query ? '?' + query : '');
}

function audioUrl(e, download) {
  return entryPath('audio', e, download);
}

async function play() {
  const e = await currentEntry();
  if (!e) return;
  const player = $('player');
  state.playing = { row: e.row, file: e.file, volume: state.volume };
  player.src = audioUrl(e, false);
  $('bPlay').disabled = true;
  $('bStop').disabled = false;
  loadStrip(e);
  try {
    await player.play();
    await post('/api/listened', { row: e.row, file: e.file, state: 'started' }, state.playing.volume);
  } catch (err) {
    idle();
  }
}

function idle() {
  $('bPlay').disabled = false;
  $('bStop').disabled = true;
}

function stop() {
  $('player').pause();
  idle();
}

async function ended() {
  idle();
  const p = state.playing;
  if (!p) return;
  // The entry may have moved meanwhile: it is found again by its name.
  const e = p.volume === state.volume ? state.rows.find((x) => x && x.file === p.file) : null;
  await post('/api/listened', { row: e ? e.row : p.row, file: p.file, state: 'ended' }, p.volume);
}

async function comment() {
  const e = await currentEntry();
  if (!e) return;
  const text = window.prompt(t('comment'), e.comment);
  if (text === null) return;
  await post('/api/comment', { row: e.row, file: e.file, comment: text });
}

async function mark() {
  const e = await currentEntry();
  if (!e) return;
  // A copy: the rows held and the marks are renumbered apart.
  if (state.marks.has(e.file)) state.marks.delete(e.file); else state.marks.set(e.file, { ...e });
  state.drawn = '';
  render();
}

async function removeEntries(list) {
  const r = await post('/api/delete', { items: list.map((e) => ({ row: e.row, file: e.file })) });
  // A file that could not go keeps its entry; the server says why.
  if (r && r.failed && r.failed.length) {
    window.alert(t('notDeleted')(r.failed.map((f) => f.reason).join('\n')));
  }
}

async function del() {
  const e = await currentEntry();
  if (!e) return;
  if (!window.confirm(t('askDelete')(e.file, e.comment))) return;
  await removeEntries([e]);
}

async function delMarked() {
  const marked = [...state.marks.values()];
  if (!marked.length) { window.alert(t('noneMarked')); return; }
  if (marked.length === 1) {
    if (window.confirm(t('askDelete')(marked[0].file, marked[0].comment))) await removeEntries(marked);
    return;
  }
  if (!window.confirm(t('askDeleteMarked')(marked.length))) return;
  await removeEntries(marked);
}

async function download() {
  const e = await currentEntry();
  if (!e) return;
  const a = document.createElement('a');
  a.href = audioUrl(e, true);
  a.download = e.file;
  document.body.append(a);
  a.click();
  a.remove();
}

// Column by column from the start column, each column from the row after
// the selected one down (the first time from the top), over the whole view.
async function findNext() {
  const text = $('poiskEdit').value;
  if (!text) return;
  const s = state.search;
  const from = s.started ? state.current + 1 : 0;
  if (!s.started) { s.started = true; s.col = 0; }
  const q = new URLSearchParams({ text, column: s.col, pos: from });
  const r = await fetch('/api/find?' + viewQuery() + '&' + q, { credentials: 'same-origin' });
  const found = r.ok ? await r.json() : { pos: -1 };
  if (found.pos >= 0) {
    s.col = found.column;
    select(found.pos, true);
    return;
  }
  $('poiskEdit').value = '';
  s.started = false;
}

// ---- keyboard: the selection moves over the whole list --------------------------

function onKey(ev) {
  if (['INPUT', 'SELECT', 'TEXTAREA'].includes(ev.target.tagName)) return;
  if (ev.target.tagName === 'BUTTON' && (ev.key === 'Enter' || ev.key === ' ')) return;
  const page = Math.max(1, Math.floor($('tableBox').clientHeight / rowHeight()) - 1);
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  if (ev.key in moves) {
    select(Math.min(state.matched - 1, Math.max(0, state.current + moves[ev.key])), true);
  } else if (ev.key === 'Home') {
    select(0, true);
  } else if (ev.key === 'End') {
    select(state.matched - 1, true);
  } else if (ev.key === 'Enter' && ev.target === $('tableBox')) {
    play();
  } else if (ev.key === 'Insert') {
    mark().then(() => select(Math.min(state.current + 1, state.matched - 1), true));
  } else if (ev.key === 'Delete') {
    del();
  } else {
    return;
  }
  ev.preventDefault();
}

// ---- the level strip: one peak per 100 ms, click to seek -------------------------

async function loadStrip(e) {
  state.peaks = null;
  drawStrip();
  const r = await fetch(entryPath('levels', e), { credentials: 'same-origin' });
  if (!r.ok) return;
  const data = await r.json();
  state.peaks = Uint8Array.from(atob(data.peaks), (c) => c.charCodeAt(0));
  drawStrip();
}

function stripSeconds() {
  const d = $('player').duration;
  return Number.isFinite(d) && d > 0 ? d : (state.peaks ? state.peaks.length / 10 : 0);
}

function drawStrip() {
  const canvas = $('strip');
  const width = canvas.clientWidth || 600;
  if (canvas.width !== width) canvas.width = width;
  const g = canvas.getContext('2d');
  g.fillStyle = '#222';
  g.fillRect(0, 0, canvas.width, canvas.height);
  const peaks = state.peaks;
  const total = stripSeconds();
  canvas.setAttribute('aria-valuemax', Math.round(total));
  canvas.setAttribute('aria-valuenow', Math.round($('player').currentTime || 0));
  if (!peaks || !peaks.length) return;
  g.fillStyle = '#3c3';
  for (let x = 0; x < canvas.width; ++x) {
    const a = Math.floor(x * peaks.length / canvas.width);
    const b = Math.max(a + 1, Math.floor((x + 1) * peaks.length / canvas.width));
    let p = 0;
    for (let i = a; i < b && i < peaks.length; ++i) p = Math.max(p, peaks[i]);
    const hgt = Math.max(1, p / 255 * canvas.height);
    g.fillRect(x, (canvas.height - hgt) / 2, 1, hgt);
  }
  if (total > 0) {
    g.fillStyle = '#fff';
    g.fillRect(Math.floor($('player').currentTime / total * canvas.width), 0, 2, canvas.height);
  }
}

function seekTo(seconds) {
  const player = $('player');
  if (!player.src) return;
  player.currentTime = Math.max(0, Math.min(seconds, stripSeconds()));
  drawStrip();
}

// ---- filter -----------------------------------------------------------------

function today() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate());
}

function resetFilterForm() {
  // Date and time fields are costly to make, so the page's start leaves
  // them plain until the filter is first opened.
  for (const el of $('filter').querySelectorAll('[data-type]')) el.type = el.dataset.type;
  $('filter').reset();
  $('dateFrom').value = today();
  $('dateTo').value = today();
  toggleRows();
}

function toggleRows() {
  const rows = [['fDate', ['dateFrom', 'dateTo']], ['fTime', ['timeFrom', 'timeTo']],
    ['fChannel', ['fchLeft', 'fchRight']], ['fComment', ['fComEdit']], ['fListen', ['fl1', 'fl2', 'fl3']]];
  for (const [box, fields] of rows) for (const f of fields) $(f).disabled = !$(box).checked;
}

function applyFilter() {
  const f = {};
  if ($('fDate').checked) { f.date = true; f.dateFrom = $('dateFrom').value; f.dateTo = $('dateTo').value; }
  if ($('fTime').checked) { f.time = true; f.timeFrom = $('timeFrom').value; f.timeTo = $('timeTo').value; }
  if ($('fChannel').checked) f.channel = $('fchLeft').checked ? 'left' : 'right';
  if ($('fComment').checked) f.comment = $('fComEdit').value;
  if ($('fListen').checked) {
    f.listened = [['fl1', 'no'], ['fl2', 'partly'], ['fl3', 'yes']]
      .filter(([id]) => $(id).checked).map(([, v]) => v).join(',');
  }
  state.filter = f;
  $('filter').hidden = true;
  setSort(state.sort, state.order);
}

function clearFilter() {
  state.filter = null;
  setSort(state.sort, state.order);
}

// ---- volumes -----------------------------------------------------------------

// The current library first, then the closed volumes newest first; shown
// only once there are volumes.
async function loadVolumes() {
  const r = await fetch('/api/volumes', { credentials: 'same-origin' });
  if (!r.ok) return;
  const list = (await r.json()).volumes;
  const choice = $('volumeChoice');
  choice.replaceChildren(...list.map((v) => {
    const o = document.createElement('option');
    o.value = v.volume;
    if (v.current) o.dataset.t = 'currentLibrary'; else o.textContent = v.first + ' – ' + v.last;
    return o;
  }));
  translate(choice);
  if (!list.some((v) => v.volume === state.volume)) chooseVolume('');
  choice.value = state.volume;
  $('volumeBox').hidden = list.length < 2 && !state.volume;
}

function chooseVolume(volume) {
  if (volume === state.volume) return;
  state.volume = volume;
  state.marks = new Map();  // marks name rows of the volume they were made in
  $('volumeChoice').value = volume;
  setSort(state.sort, state.order);
}

// ---- live state ---------------------------------------------------------------

function showStatus(s) {
  $('ch1').hidden = !s.stereo;
  ['ch0', 'ch1'].forEach((id, i) => {
    const box = $(id);
    const c = s.channels[i];
    box.querySelector('.name').textContent = s.stereo ? t(i ? 'right' : 'left') : t('mono');
    box.querySelector('.bar').style.width = Math.min(100, c.level / 327.67) + '%';
    box.querySelector('.rec').classList.toggle('on', c.recording);
    box.querySelector('.elapsed').textContent = c.elapsed;
  });
}

// The event stream follows the page's view, so its changes come as positions.
function listen() {
  if (state.events) state.events.close();
  const events = new EventSource('/api/events?' + viewQuery());
  state.events = events;
  events.addEventListener('open', () => showMessage(''));
  events.addEventListener('error', () => showMessage(t('lost')));
  events.addEventListener('status', (m) => showStatus(JSON.parse(m.data)));
  events.addEventListener('library', (m) => applyChange(JSON.parse(m.data)));
}

// ---- start ------------------------------------------------------------------

function wire() {
  for (const code of ['zh', 'en']) {
    $('lang-' + code).addEventListener('click', (ev) => {
      ev.preventDefault();
      state.lang = code;
      localStorage.setItem('mg_lang', code);
      applyLanguage();
      state.drawn = '';
      render();
    });
  }
  const on = (id, what, fn) => $(id).addEventListener(what, fn);
  on('bPlay', 'click', play);
  on('bStop', 'click', stop);
  on('player', 'ended', ended);
  on('player', 'error', idle);
  on('player', 'timeupdate', drawStrip);
  on('player', 'loadedmetadata', drawStrip);
  on('strip', 'click', (ev) => {
    const r = $('strip').getBoundingClientRect();
    seekTo((ev.clientX - r.left) / r.width * stripSeconds());
  });
  on('strip', 'keydown', (ev) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[ev.key];
    if (step) { seekTo($('player').currentTime + step); ev.preventDefault(); ev.stopPropagation(); }
  });
  on('bDescription', 'click', comment);
  on('bMark', 'click', mark);
  on('bDel', 'click', del);
  on('bDelMark', 'click', delMarked);
  on('bExport', 'click', download);
  on('bFind', 'click', findNext);
  on('poiskEdit', 'input', () => { state.search.started = false; });
  on('bFilter', 'click', () => { resetFilterForm(); $('filter').hidden = false; });
  for (const id of ['fDate', 'fTime', 'fChannel', 'fComment', 'fListen']) on(id, 'change', toggleRows);
  on('bDisableAll', 'click', () => {
    for (const id of ['fDate', 'fTime', 'fChannel', 'fComment', 'fListen']) $(id).checked = false;
    toggleRows();
  });
  on('bApply', 'click', applyFilter);
  on('bCancel', 'click', () => { $('filter').hidden = true; });
  on('bClearFilter', 'click', clearFilter);
  on('volumeChoice', 'change', () => chooseVolume($('volumeChoice').value));
  on('sortBy', 'change', () => { const [s, o] = $('sortBy').value.split(':'); setSort(s, o); });
  for (const b of document.querySelectorAll('#samples th button.sort')) {
    b.addEventListener('click', () => {
      const s = b.dataset.sort;
      setSort(s, s === state.sort ? (state.order === 'asc' ? 'desc' : 'asc') : (s === 'start' ? 'desc' : 'asc'));
    });
  }
  on('tableBox', 'scroll', render);
  window.addEventListener('resize', () => { state.drawn = ''; render(); drawStrip(); });
  document.querySelector('#samples tbody').addEventListener('click', (ev) => {
    const tr = ev.target.closest('tr[data-index]');
    if (tr) select(Number(tr.dataset.index));
  });
  document.addEventListener('keydown', onKey);
}

// The session and the first rows, as the HTML brings them.
function bootData() {
  try { return JSON.parse($('boot').textContent); } catch (e) { return null; }
}

// Runs `fn` once the first rows are on the screen: the first contentful
// paint is their frame (the page holds its first frame back for them), and
// it is told once that frame is shown, so nothing here competes with the
// drawing of it. Where paints are not told, after the next frame.
function afterFirstRows(fn) {
  if (!PerformanceObserver.supportedEntryTypes.includes('paint')) {
    requestAnimationFrame(() => setTimeout(fn, 0));
    return;
  }
  new PerformanceObserver((list, seen) => {
    if (list.getEntriesByName('first-contentful-paint').length) {
      seen.disconnect();
      fn();
    }
  }).observe({ type: 'paint', buffered: true });
}

// The first rows go to the screen before anything else: the event stream,
// the volumes and the exact sizes follow once they are shown.
async function start() {
  const boot = bootData() || await (await fetch('/api/session', { credentials: 'same-origin' })).json();
  state.csrf = boot.csrf;
  state.lang = localStorage.getItem('mg_lang') || boot.language;
  if (!TEXTS[state.lang]) state.lang = 'zh';
  applyLanguage();
  wire();
  const booted = boot.page && boot.view === viewQuery();
  if (booted) {
    const first = Promise.resolve();
    state.blocks.set(0, first);
    takeRows(boot.page, 0, first);
  }
  // The rows drawn for the screen's height usually cover the box; when they
  // do not, they are drawn again for its size.
  afterFirstRows(() => {
    state.painted = true;
    const box = $('tableBox');
    if (Math.ceil((box.scrollTop + box.clientHeight) / rowHeight()) > state.drawnTo) render();
    if (booted) listen(); else reload();
    loadVolumes();
  });
}

start();
