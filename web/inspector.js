// The variable inspector, the named variables and the key-event log.
import { call } from './api.js';

const MAX_LOG = 500;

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
      const send = (value) => call('/api/set', { [info.name]: value }).catch(this.onError);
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
        text.placeholder = info.form === 'frequency' ? '0x1030' : 'identifier';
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
    for (const [token, value] of Object.entries(values)) {
      const entry = this.rows.get(token);
      if (!entry) continue;
      for (const input of entry.inputs) {
        if (document.activeElement === input) continue;  // never fight the user's typing
        input.value = value === null ? '' : value;
      }
    }
  }

  // A fresh panel: the names of the one before are gone.
  clearNamed() {
    this.namedBody.replaceChildren();
    this.named.clear();
  }

  updateNamed(values) {
    for (const [name, value] of Object.entries(values)) {
      let input = this.named.get(name);
      if (!input) {
        input = document.createElement('input');
        input.type = 'number';
        input.step = '1';
        input.addEventListener('change', () => call('/api/write', { [name]: Number(input.value) }).catch(this.onError));
        const row = document.createElement('tr');
        row.dataset.name = name;
        row.append(cell(name, 'name'), cell(input));
        this.namedBody.append(row);
        this.named.set(name, input);
      }
      if (document.activeElement !== input) input.value = value;
    }
  }

  logEvents(records) {
    for (const r of records) {
      const li = document.createElement('li');
      const what = r.file !== undefined ? `sound ${r.file}` : `${r.name} (${r.event})`;
      li.textContent = `#${r.frame} ${r.gauge} ${what}${r.count > 1 ? ` ×${r.count}` : ''}`;
      li.dataset.event = r.event ?? '';
      li.dataset.gauge = r.gauge;
      li.dataset.count = r.count;
      this.eventLog.prepend(li);
    }
    while (this.eventLog.children.length > MAX_LOG) this.eventLog.lastChild.remove();
  }
}
