'use strict';
// The library page: the table, playback, the changes (each sent with the
// session's anti-forgery value) and the recorder's live state.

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
  },
  en: {
    title: 'Library', play: 'Play', stop: 'Stop', comment: 'Comment', mark: 'Mark',
    delete: 'Delete', deleteMarked: 'Delete marked files', export: 'Download',
    filter: 'Filter', find: 'Find:', findNext: 'Start', cFile: 'File', cDate: 'Date',
    cTime: 'Time', cChannel: 'Channel', cLength: 'Length', cListened: 'Listened',
    cMark: 'Mark', cComment: 'Comment', from: 'from', to: 'to', left: 'Left', right: 'Right',
    mono: 'Mono', startsWith: 'starts with:', no: 'No', partly: 'Partly', yes: 'Yes',
    disableAll: 'Disable all', apply: 'Apply filter', cancel: 'Cancel',
    askDelete: (file, comment) => 'Delete ' + file + '?' + (comment ? '\n(' + comment + ')' : ''),
    askDeleteMarked: (n) => 'Delete the marked recordings (' + n + ')?',
    noneMarked: 'No marked recordings found!', lost: 'Connection to the recorder lost, reconnecting…',
    notDeleted: (lines) => 'Could not delete:\n' + lines,
  },
};

const state = {
  csrf: '', lang: 'zh', entries: [], revision: '', current: -1, marks: new Set(),
  filter: null, search: { started: false, col: 0, row: 0 }, playing: null,
};
const $ = (id) => document.getElementById(id);
const t = (key) => TEXTS[state.lang][key];

function applyLanguage() {
  document.documentElement.lang = state.lang === 'zh' ? 'zh-CN' : 'en';
  for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  document.title = 'Morrigalstane – ' + t('title');
}

async function post(path, body) {
  const r = await fetch(path, {
    method: 'POST', credentials: 'same-origin',
    headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': state.csrf },
    body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(path + ': ' + r.status);
  return r.json();
}

// ---- the table --------------------------------------------------------------

const COLUMNS = ['file', 'date', 'time', 'channel', 'length', 'listened', 'mark', 'comment'];

function filterQuery() {
  const f = state.filter;
  if (!f) return '';
  const q = new URLSearchParams({ filter: '1' });
  if (f.date) { q.set('dateFrom', f.dateFrom); q.set('dateTo', f.dateTo); }
  if (f.time) { q.set('timeFrom', f.timeFrom); q.set('timeTo', f.timeTo); }
  if (f.channel) q.set('channel', f.channel);
  if (f.comment !== undefined) q.set('comment', f.comment);
  if (f.listened !== undefined) q.set('listened', f.listened);
  return '?' + q.toString();
}

async function loadLibrary() {
  const r = await fetch('/api/library' + filterQuery(), { credentials: 'same-origin' });
  if (!r.ok) return;
  const data = await r.json();
  const currentFile = state.entries[state.current] ? state.entries[state.current].file : null;
  state.entries = data.entries;
  state.revision = data.revision;
  const names = new Set(state.entries.map((e) => e.file));
  for (const m of [...state.marks]) if (!names.has(m)) state.marks.delete(m);
  const again = state.entries.findIndex((e) => e.file === currentFile);
  state.current = again >= 0 ? again : (state.entries.length ? 0 : -1);
  showMessage(data.error || '');
  render();
}

function cellText(e, col) {
  if (col === 'mark') return state.marks.has(e.file) ? '#' : '';
  return e[col];
}

function render() {
  const body = document.querySelector('#samples tbody');
  body.replaceChildren();
  state.entries.forEach((e, i) => {
    const tr = document.createElement('tr');
    tr.dataset.index = i;
    tr.dataset.file = e.file;
    if (i === state.current) tr.className = 'current';
    for (const col of COLUMNS) {
      const td = document.createElement('td');
      td.textContent = cellText(e, col);
      if (col === 'comment' && e.comment) td.title = e.comment;
      tr.append(td);
    }
    tr.addEventListener('click', () => select(i));
    body.append(tr);
  });
  if (!state.entries.length) {
    const tr = document.createElement('tr');
    for (let c = 0; c < COLUMNS.length; ++c) tr.append(document.createElement('td'));
    body.append(tr);
  }
}

function select(i) {
  state.current = i;
  for (const tr of document.querySelectorAll('#samples tbody tr')) {
    tr.classList.toggle('current', Number(tr.dataset.index) === i);
  }
}

function currentEntry() {
  return state.entries[state.current] || null;
}

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

// ---- commands -----------------------------------------------------------------

function audioUrl(e, download) {
  return '/api/audio/' + e.row + '/' + encodeURIComponent(e.file) + (download ? '?download=1' : '');
}

async function play() {
  const e = currentEntry();
  if (!e) return;
  const player = $('player');
  state.playing = { row: e.row, file: e.file };
  player.src = audioUrl(e, false);
  $('bPlay').disabled = true;
  $('bStop').disabled = false;
  try {
    await player.play();
    await post('/api/listened', { row: e.row, file: e.file, state: 'started' });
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
  const e = state.entries.find((x) => x.file === p.file);
  await post('/api/listened', { row: e ? e.row : p.row, file: p.file, state: 'ended' });
}

async function comment() {
  const e = currentEntry();
  if (!e) return;
  const text = window.prompt(t('comment'), e.comment);
  if (text === null) return;
  await post('/api/comment', { row: e.row, file: e.file, comment: text });
  await loadLibrary();
}

function mark() {
  const e = currentEntry();
  if (!e) return;
  if (state.marks.has(e.file)) state.marks.delete(e.file); else state.marks.add(e.file);
  render();
}

async function removeEntries(list) {
  const r = await post('/api/delete', { items: list.map((e) => ({ row: e.row, file: e.file })) });
  await loadLibrary();
  // A file that could not go keeps its entry; the server says why.
  if (r.failed && r.failed.length) {
    window.alert(t('notDeleted')(r.failed.map((f) => f.reason).join('\n')));
  }
}

async function del() {
  const e = currentEntry();
  if (!e) return;
  if (!window.confirm(t('askDelete')(e.file, e.comment))) return;
  await removeEntries([e]);
}

async function delMarked() {
  const marked = state.entries.filter((e) => state.marks.has(e.file));
  if (!marked.length) { window.alert(t('noneMarked')); return; }
  if (marked.length === 1) { select(state.entries.indexOf(marked[0])); await del(); return; }
  if (!window.confirm(t('askDeleteMarked')(marked.length))) return;
  await removeEntries(marked);
}

function download() {
  const e = currentEntry();
  if (!e) return;
  const a = document.createElement('a');
  a.href = audioUrl(e, true);
  a.download = e.file;
  document.body.append(a);
  a.click();
  a.remove();
}

// Column by column from the start column, each column from the start row
// down; Latin letters match in either case.
function findNext() {
  const text = $('poiskEdit').value.toLowerCase();
  if (!text) return;
  const s = state.search;
  if (!s.started) { s.started = true; s.col = 0; s.row = 0; } else { s.row = state.current + 1; }
  for (let c = s.col; c < COLUMNS.length; ++c) {
    for (let r = c === s.col ? s.row : 0; r < state.entries.length; ++r) {
      if (String(cellText(state.entries[r], COLUMNS[c])).toLowerCase().includes(text)) {
        s.col = c;
        select(r);
        document.querySelectorAll('#samples tbody tr')[r].scrollIntoView({ block: 'nearest' });
        return;
      }
    }
  }
  $('poiskEdit').value = '';
  s.started = false;
}

// ---- filter -----------------------------------------------------------------

function today() {
  const d = new Date();
  const p = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate());
}

function resetFilterForm() {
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

async function applyFilter() {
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
  await loadLibrary();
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

function listen() {
  const events = new EventSource('/api/events');
  events.addEventListener('open', () => showMessage(''));
  events.addEventListener('error', () => showMessage(t('lost')));
  events.addEventListener('status', (m) => showStatus(JSON.parse(m.data)));
  events.addEventListener('library', (m) => {
    if (JSON.parse(m.data).revision !== state.revision) loadLibrary();
  });
}

// ---- start ------------------------------------------------------------------

async function start() {
  const r = await fetch('/api/session', { credentials: 'same-origin' });
  const session = await r.json();
  state.csrf = session.csrf;
  state.lang = localStorage.getItem('mg_lang') || session.language;
  if (!TEXTS[state.lang]) state.lang = 'zh';
  applyLanguage();
  for (const code of ['zh', 'en']) {
    $('lang-' + code).addEventListener('click', (ev) => {
      ev.preventDefault();
      state.lang = code;
      localStorage.setItem('mg_lang', code);
      applyLanguage();
      render();
    });
  }
  $('bPlay').addEventListener('click', play);
  $('bStop').addEventListener('click', stop);
  $('player').addEventListener('ended', ended);
  $('player').addEventListener('error', idle);
  $('bDescription').addEventListener('click', comment);
  $('bMark').addEventListener('click', mark);
  $('bDel').addEventListener('click', del);
  $('bDelMark').addEventListener('click', delMarked);
  $('bExport').addEventListener('click', download);
  $('bFind').addEventListener('click', findNext);
  $('poiskEdit').addEventListener('input', () => { state.search.started = false; });
  $('bFilter').addEventListener('click', () => { resetFilterForm(); $('filter').hidden = false; });
  for (const id of ['fDate', 'fTime', 'fChannel', 'fComment', 'fListen']) $(id).addEventListener('change', toggleRows);
  $('bDisableAll').addEventListener('click', () => {
    for (const id of ['fDate', 'fTime', 'fChannel', 'fComment', 'fListen']) $(id).checked = false;
    toggleRows();
  });
  $('bApply').addEventListener('click', applyFilter);
  $('bCancel').addEventListener('click', () => { $('filter').hidden = true; });
  document.addEventListener('keyup', (ev) => {
    if (ev.target.tagName === 'INPUT') return;
    if (ev.key === 'Insert') { mark(); if (state.current < state.entries.length - 1) select(state.current + 1); }
    if (ev.key === 'Delete') del();
  });
  await loadLibrary();
  listen();
}

start();
