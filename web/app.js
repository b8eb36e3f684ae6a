// The workbench page: wires the panel view, the inspector and the toolbar
// to the stream of changes and the JSON API.
import { call, openStream } from './api.js';
import { Inspector } from './inspector.js';
import { LayoutEditor } from './layout_editor.js';
import { PanelView } from './panel_view.js';

const $ = (id) => document.getElementById(id);
const MAX_NOTICES = 8;

function notice(kind, text) {
  const div = document.createElement('div');
  div.className = `notice ${kind}`;
  div.textContent = text;
  $('notices').prepend(div);
  while ($('notices').children.length > MAX_NOTICES) $('notices').lastChild.remove();
}
const reportError = (error) => notice('error', error.message || String(error));

const view = new PanelView($('panel'), $('overlay'), $('hover'), reportError);
const inspector = new Inspector($('variables').tBodies[0], $('variable-filter'), $('all-variables'), $('named').tBodies[0],
  $('events'), reportError);
const editor = new LayoutEditor(view, reportError);
view.editor = editor;
let status = { playing: true, frame: 0 };

// The served panel.cfg: edits pending, changed on disk.
function showLayoutFile(file) {
  $('edit-layout').disabled = !file;
  if (!file) return;
  $('undo').disabled = !file.undo;
  $('redo').disabled = !file.redo;
  $('reload-layout').hidden = !file.changed_on_disk;
  $('save-layout').disabled = file.changed_on_disk;
  $('layout-status').textContent = file.changed_on_disk
    ? `${file.file} changed on disk: reload it (drops the edits)`
    : file.edits_pending ? `${file.file}: edits not saved` : `${file.file} saved`;
  $('layout-status').classList.toggle('pending', file.edits_pending || file.changed_on_disk);
}

function showStatus(s) {
  status = s;
  $('play').textContent = s.playing ? 'Pause' : 'Play';
  $('step').disabled = s.playing;
  $('frame').textContent = `frame ${s.frame}`;
  $('record').textContent = s.recording ? 'Stop recording' : 'Record';
  $('record').classList.toggle('recording', !!s.recording);
  showLayoutFile(s.layout_file);
  $('night').checked = s.night;
  view.setNight(s.night);
  $('follow').checked = s.follow;
  if (document.activeElement !== $('preset-list')) $('preset-list').value = s.preset ?? '';
  const sc = s.scenario;
  $('timeline').max = sc ? Math.max(1, sc.frames_total) : 1;
  $('timeline').value = sc ? sc.frames_done : 0;
  $('scenario-status').textContent = sc
    ? `${sc.name}: step ${sc.step}/${sc.steps}, frame ${sc.frames_done}/${sc.frames_total}${sc.finished ? ' (done)' : ''}`
    : '';
}

// One tab per window of the panel, when it has more than one.
function setWindowTabs(windows) {
  const tabs = $('window-tabs');
  tabs.hidden = windows.length < 2;
  tabs.replaceChildren(...windows.map((w, i) => {
    const tab = document.createElement('button');
    tab.textContent = w.title || w.section;
    tab.title = w.section;
    tab.dataset.section = w.section;
    tab.classList.toggle('active', i === view.windowIndex);
    tab.onclick = () => {
      view.setWindow(i);
      applyZoom();
      for (const t of tabs.children) t.classList.toggle('active', t === tab);
    };
    return tab;
  }));
}

function setPresets(presets) {
  const list = $('preset-list');
  const chosen = status.preset ?? list.value;
  list.replaceChildren(new Option('no preset (all 0)', ''), ...presets.map((p) => {
    const option = new Option(p.name, p.name);
    option.title = p.description;
    return option;
  }));
  list.value = chosen;
}

function setLayout(layout) {
  view.setLayout(layout);
  chooseWindow(layout.windows);
  setWindowTabs(layout.windows);
  applyZoom();
  setPresets(layout.presets);
  inspector.setVariables(layout.variables);
  const modules = $('add-module');
  const module = modules.value;
  modules.replaceChildren(...(layout.modules ?? []).map((m) => new Option(m, m)));
  if (module) modules.value = module;
  const list = $('scenario-list');
  const chosen = list.value;
  list.replaceChildren(...layout.scenarios.map((f) => new Option(f, f)));
  if (layout.scenarios.includes(chosen)) list.value = chosen;
}

// Events are numbered as they happen; `eventCursor` is the number of the
// last one logged, and a record's `count` occurrences end at its `seq`.
// Back from a dropped connection, the page asks for those it missed before
// the new hello; the stream brings those after it.
let eventCursor = null;
function occurrences(r, after, upTo) {
  return Math.min(r.seq, upTo) - Math.max(r.seq - (r.count ?? 1), after);
}
function logNew(records, after, upTo = Infinity) {
  const fresh = records.map((r) => ({ ...r, count: occurrences(r, after, upTo) })).filter((r) => r.count > 0);
  if (fresh.length) inspector.logEvents(fresh);
}
async function catchUp(after, upTo) {
  const state = await call(`/api/state?since=${after}`);
  logNew([...state.key_events, ...state.sounds].sort((a, b) => a.seq - b.seq), after, upTo);
}

function onMessage(m) {
  if (m.type === 'hello') {
    if (eventCursor !== null && eventCursor < m.next) catchUp(eventCursor, m.next).catch(reportError);
    eventCursor = m.next;
  }
  if (m.layout) setLayout(m.layout);
  if (m.pictures) view.setPictures(m.pictures);
  if (m.variables) inspector.updateVariables(m.variables);
  if (m.fresh) inspector.clearNamed();
  if (m.named) inspector.updateNamed(m.named);
  if (m.events) {
    logNew(m.events, eventCursor);
    eventCursor = Math.max(eventCursor, ...m.events.map((r) => r.seq));
  }
  if (m.dumps) $('dumps').textContent += m.dumps;
  for (const n of m.notices ?? []) notice(n.kind, n.text);
  if (m.status) showStatus(m.status);
}

openStream(onMessage, (up) => {
  $('connection').textContent = up ? 'live' : 'disconnected';
  $('connection').classList.toggle('down', !up);
});

$('play').onclick = () => call('/api/control', { playing: !status.playing }).then(showStatus, reportError);
$('step').onclick = () => call('/api/frames', { count: 1 }).catch(reportError);
$('night').onchange = () => call('/api/control', { night: $('night').checked }).then(showStatus, reportError);
$('follow').onchange = () => call('/api/control', { follow: $('follow').checked }).then(showStatus, reportError);
$('areas').onchange = () => view.setShowAreas($('areas').checked);
// Fit (the default) scales the window to the space it has, on any screen.
function applyZoom() {
  const choice = $('zoom').value;
  if (choice !== 'fit') return view.setZoom(Number(choice));
  if (!view.layout) return;
  const area = $('panel-area');
  const tabs = $('window-tabs').offsetHeight ? $('window-tabs').offsetHeight + 6 : 0;  // 0 when not shown
  const { width, height } = view.window;
  // A cockpit screen shows a small window as large as it can; the
  // workbench stops at twice its size.
  const onCockpit = document.body.classList.contains('cockpit');
  const padding = onCockpit ? 0 : 16;
  const fit = Math.min((area.clientWidth - padding) / width, (area.clientHeight - padding - tabs) / height);
  view.setZoom(Math.max(0.1, Math.min(onCockpit ? 16 : 2, fit)));
}
$('zoom').onchange = applyZoom;
window.addEventListener('resize', applyZoom);
// The side panel folds away for a small screen, and stays as it was left.
function showSide(shown) {
  $('side').hidden = !shown;
  $('sidebar').classList.toggle('active', shown);
  localStorage.setItem('side-panel', shown ? 'shown' : 'hidden');
  applyZoom();
}
$('sidebar').onclick = () => showSide($('side').hidden);

// /panel?window=W: one window filling the screen, for a cockpit screen or a
// tablet; no toolbar, no side panel, no tabs.
const cockpit = location.pathname === '/panel';
if (cockpit) {
  document.body.classList.add('cockpit');
  $('zoom').value = 'fit';
  $('side').hidden = true;
} else {
  showSide(localStorage.getItem('side-panel') !== 'hidden');
}

// The window the address names (section or title), on a cockpit screen.
function chooseWindow(windows) {
  const wanted = new URLSearchParams(location.search).get('window');
  if (!cockpit || !wanted) return;
  const index = windows.findIndex((w) => w.section.toLowerCase() === wanted.toLowerCase() || w.title === wanted);
  if (index >= 0 && index !== view.windowIndex) view.setWindow(index);
}
// A scenario starts on a fresh panel unless "continue" is ticked.
const playRequest = (what) => ($('scenario-continue').checked ? { ...what, continue: true } : what);
$('scenario-play').onclick = () =>
  call('/api/scenario', playRequest({ file: $('scenario-list').value })).then(showStatus, reportError);
const reset = () => call('/api/reset', { preset: $('preset-list').value }).then(showStatus, reportError);
$('reset').onclick = reset;
$('preset-list').onchange = reset;
$('scenario-stop').onclick = () => call('/api/scenario/stop', {}).then(showStatus, reportError);
$('save').onclick = async () => {
  const blob = await view.snapshot();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = `panel-frame-${status.frame}.png`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
};
const layoutCall = (body) => call('/api/layout', body).catch(reportError);
$('edit-layout').onchange = () => {
  editor.setActive($('edit-layout').checked);
  $('layout-tools').hidden = !$('edit-layout').checked;
};
$('add-gauge').onclick = () => editor.add($('add-module').value);
$('undo').onclick = () => layoutCall({ undo: true });
$('redo').onclick = () => layoutCall({ redo: true });
$('reload-layout').onclick = () => layoutCall({ reload: true });
$('save-layout').onclick = () => call('/api/save', {}).then((r) => showLayoutFile(r.layout_file), reportError);
// The recording starts on a fresh panel; its scenario is downloaded at the stop.
$('record').onclick = async () => {
  try {
    if (!status.recording) { showStatus(await call('/api/recording', { start: true })); return; }
    const scenario = await call('/api/recording', { stop: true });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([JSON.stringify(scenario, null, 2)], { type: 'application/json' }));
    link.download = `recorded-frame-${status.frame}.json`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  } catch (error) {
    reportError(error);
  }
};
document.addEventListener('keydown', (e) => {
  // A ticked box keeps the focus: the arrows still nudge, its space is its own.
  const box = e.target instanceof HTMLInputElement && e.target.type === 'checkbox';
  if ((e.target instanceof HTMLInputElement && (!box || e.key === ' ')) || e.target instanceof HTMLSelectElement) return;
  if (editor.key(e)) { e.preventDefault(); return; }
  if (editor.active && (e.ctrlKey || e.metaKey) && (e.key === 'z' || e.key === 'y')) {
    e.preventDefault();
    layoutCall(e.key === 'z' && !e.shiftKey ? { undo: true } : { redo: true });
    return;
  }
  if (e.key === ' ') { e.preventDefault(); $('play').click(); }
});

// A scenario dropped onto the page plays on the served panel.
document.addEventListener('dragover', (e) => { e.preventDefault(); $('drop-hint').hidden = false; });
document.addEventListener('dragleave', (e) => { if (!e.relatedTarget) $('drop-hint').hidden = true; });
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  $('drop-hint').hidden = true;
  const file = e.dataTransfer.files[0];
  if (!file) return;
  try {
    const scenario = JSON.parse(await file.text());
    showStatus(await call('/api/scenario', playRequest({ scenario, name: file.name })));
  } catch (error) {
    reportError(new Error(`${file.name}: ${error.message}`));
  }
});

window.workbench = { view, inspector, editor, status: () => status };
