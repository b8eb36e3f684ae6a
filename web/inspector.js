// The variable inspector, the named variables and the key-event log.
import { call } from './api.js';

const MAX_LOG = 500;

// Frequencies are held as four BCD digits (0x1095) and shown as pilots
// say them (110.95).
function frequencyText(value) {
  const bcd = typeof value === 'string' ? parseInt(value, 16) : value;
  if (!Number.isInteger(bcd)) return '';
  const digits = bcd.toString(16).padStart(4, '0');
  return `1${digits.slice(0, 2)}.${digits.slice(2)}`;
}

function shown(info, value) {
  if (value === null || value === undefined) return '';
  return info.form === 'frequency' ? frequencyText(value) : value;
}

function cell(content, cls) {
  const td = document.createElement('td');
  if (cls) td.className = cls;
  td.append(content);
  return td;
}

export class Inspector {
  constructor(variablesBody, filter, showAll, namedBody, eventLog, onError) {
    this.variablesBody = variablesBody;
    this.filter = filter;
    this.showAll = showAll;
    this.namedBody = namedBody;
    this.eventLog = eventLog;
    this.onError = onError;
    this.rows = new Map();   // token -> {row, inputs, info}
    this.values = {};        // token -> last value, kept across a new layout
    this.named = new Map();  // name -> input
    this.namedValues = {};   // name -> last value the panel had
    filter.addEventListener('input', () => this.showRows());
    showAll.addEventListener('change', () => this.showRows());
  }

  // The variables the loaded gauges read; all of them when asked; a filter
  // searches all of them.
  showRows() {
    const text = this.filter.value.trim().toLowerCase();
    for (const { row, info } of this.rows.values())
      row.hidden = text !== ''
        ? !info.name.includes(text) && String(info.token) !== text
        : !info.read && !this.showAll.checked;
  }

  setVariables(list) {
    this.variablesBody.replaceChildren();
    this.rows.clear();
    for (const info of list) {
      const row = document.createElement('tr');
      row.dataset.name = info.name;
      if (!info.read) row.className = 'unread';
      row.title = `${info.description} (token ${info.token})${info.read ? "" : "; no loaded gauge reads it"}`;
      const inputs = [];
      // A refused value leaves the panel as it was: the fields show its value again.
      const send = (value) => call('/api/set', { [info.name]: value }).catch((e) => {
        this.showValue(String(info.token), true);
        this.onError(e);
      });
      const editor = document.createElement('span');
      if (info.form === 'number') {
        const number = document.createElement('input');
        number.type = 'number';
        number.step = 'any';
        number.addEventListener('change', () => send(Number(number.value)));
        inputs.push(number);
        editor.append(number);
        if (info.range) {
          const slider = document.createElement('input');
          slider.type = 'range';
          [slider.min, slider.max] = info.range;
          slider.step = info.step;
          slider.addEventListener('input', () => send(Number(slider.value)));
          inputs.push(slider);
          editor.append(slider);
        }
      } else {
        const text = document.createElement('input');
        text.type = 'text';
        text.placeholder = info.form === 'frequency' ? '110.30' : 'identifier';
        text.addEventListener('change', () => send(text.value === '' && info.form === 'text' ? null : text.value));
        inputs.push(text);
        editor.append(text);
      }
      row.append(cell(info.name, 'name'), cell(editor), cell(info.unit || '', 'unit'), cell(String(info.token), 'token'));
      this.variablesBody.append(row);
      this.rows.set(String(info.token), { row, inputs, info });
    }
    this.showRows();
    this.updateVariables(this.values);
  }

  updateVariables(values) {
    Object.assign(this.values, values);
    for (const token of Object.keys(values)) this.showValue(token, false);
  }

  // The panel's value in a variable's fields; the one being typed in only
  // when `always` (after a refusal), never while the user types.
  showValue(token, always) {
    const entry = this.rows.get(token);
    if (!entry) return;
    for (const input of entry.inputs)
      if (always || document.activeElement !== input) input.value = shown(entry.info, this.values[token]);
  }

  // A fresh panel: the names of the one before are gone.
  clearNamed() {
    this.namedBody.replaceChildren();
    this.named.clear();
    this.namedValues = {};
  }

  updateNamed(values) {
    for (const [name, value] of Object.entries(values)) {
      let input = this.named.get(name);
      if (!input) {
        input = document.createElement('input');
        input.type = 'number';
        input.step = '1';
        input.addEventListener('change', () => call('/api/write', { [name]: Number(input.value) }).catch((e) => {
          input.value = this.namedValues[name] ?? '';
          this.onError(e);
        }));
        const row = document.createElement('tr');
        row.dataset.name = name;
        row.append(cell(name, 'name'), cell(input));
        this.namedBody.append(row);
        this.named.set(name, input);
      }
      this.namedValues[name] = value;
      if (document.activeElement !== input) input.value = value;
    }
  }

  // Newest first; the same event again from the same gauge (a held knob)
  // folds into the line above with its count, so a long hold keeps the log.
  logEvents(records) {
    for (const r of records) {
      const what = r.file !== undefined ? `sound ${r.file}` : `${r.name} (${r.event})`;
      const key = `${r.gauge}|${what}|${r.value ?? ''}`;
      let li = this.eventLog.firstChild;
      if (li && li.dataset.key === key) {
        li.dataset.count = Number(li.dataset.count) + r.count;
      } else {
        li = document.createElement('li');
        li.dataset.key = key;
        li.dataset.event = r.event ?? '';
        li.dataset.gauge = r.gauge;
        li.dataset.count = r.count;
        li.dataset.first = r.frame;
        this.eventLog.prepend(li);
      }
      const count = Number(li.dataset.count);
      const frames = li.dataset.first === String(r.frame) ? `#${r.frame}` : `#${li.dataset.first}–${r.frame}`;
      li.textContent = `${frames} ${r.gauge} ${what}${count > 1 ? ` ×${count}` : ''}`;
    }
    while (this.eventLog.children.length > MAX_LOG) this.eventLog.lastChild.remove();
  }
}
