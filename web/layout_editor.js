// Edit mode: gauges are moved by dragging, resized by their corner handle
// (keeping their proportions unless Shift is held), nudged a pixel by the
// arrow keys, and snap to the other gauges' edges. Each change goes to the
// workbench at once, which edits its panel.cfg text and sends the new layout.
import { call } from './api.js';

const SVG = 'http://www.w3.org/2000/svg';
const SNAP_PX = 4;
const HANDLE_PX = 10;

// The edge among `edges` within SNAP_PX of `value`, else value.
function snap(value, edges) {
  let best = value, distance = SNAP_PX + 1e-9;
  for (const e of edges) if (Math.abs(e - value) < distance) { best = e; distance = Math.abs(e - value); }
  return best;
}

// A position or size in panel.cfg units: whole units, or 1/100 when scaled.
const units = (pixels, scale) => (scale === 1 ? Math.round(pixels) : Math.round((pixels / scale) * 100) / 100);

export class LayoutEditor {
  constructor(view, onError) {
    this.view = view;
    this.onError = onError;
    this.active = false;
    this.selected = null;  // placement index across windows
    this.drag = null;
  }

  setActive(active) {
    this.active = active;
    this.selected = null;
    this.view.root.classList.toggle('editing', active);
    this.view.drawOverlay(null);
  }

  placement(index) { return this.view.layout.placements[index]; }

  // The topmost gauge of the shown window under the pointer, in window pixels.
  at(event) {
    const box = this.view.root.getBoundingClientRect();
    const x = (event.clientX - box.left) / this.view.zoom, y = (event.clientY - box.top) / this.view.zoom;
    const placements = this.view.window.placements;
    for (let i = placements.length - 1; i >= 0; --i) {
      const p = placements[i];
      if (x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height) return { p, x, y };
    }
    return { p: null, x, y };
  }

  down(event) {
    const { p, x, y } = this.at(event);
    this.selected = p ? p.index : null;
    this.view.drawOverlay(null);
    if (!p) return;
    const handle = HANDLE_PX / this.view.zoom;
    const resizing = x >= p.x + p.width - handle && y >= p.y + p.height - handle;
    this.drag = { p, resizing, startX: x, startY: y, box: { x: p.x, y: p.y, width: p.width, height: p.height } };
    this.view.root.setPointerCapture(event.pointerId);
  }

  move(event) {
    if (!this.drag) return;
    const { p, resizing, startX, startY } = this.drag;
    const { x, y } = this.at(event);
    const dx = x - startX, dy = y - startY;
    const others = this.view.window.placements.filter((o) => o.index !== p.index);
    const xs = others.flatMap((o) => [o.x, o.x + o.width]), ys = others.flatMap((o) => [o.y, o.y + o.height]);
    const box = { x: p.x, y: p.y, width: p.width, height: p.height };
    if (resizing) {
      box.width = Math.max(4, snap(p.x + p.width + dx, xs) - p.x);
      box.height = event.shiftKey ? Math.max(4, snap(p.y + p.height + dy, ys) - p.y) : box.width * (p.height / p.width);
    } else {
      box.x = snap(p.x + dx, xs);
      if (box.x === p.x + dx) box.x = snap(p.x + dx + p.width, xs) - p.width;
      box.y = snap(p.y + dy, ys);
      if (box.y === p.y + dy) box.y = snap(p.y + dy + p.height, ys) - p.height;
    }
    this.drag.box = box;
    this.view.placeImage(p.index, box);
    this.view.drawOverlay(null);
  }

  up() {
    if (!this.drag) return;
    const { p, resizing, box } = this.drag;
    this.drag = null;
    const change = resizing ? { width: box.width, height: box.height } : { x: box.x, y: box.y };
    if (Object.entries(change).every(([k, v]) => v === p[k])) return;
    this.send(p, change);
  }

  // Arrow keys nudge the selected gauge by a pixel; Delete removes it.
  key(event) {
    if (!this.active || this.selected === null) return false;
    const p = this.placement(this.selected);
    const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.key];
    if (steps) {
      this.send(p, { x: p.x + steps[0], y: p.y + steps[1] });
      return true;
    }
    if (event.key === 'Delete') {
      this.remove();
      return true;
    }
    return false;
  }

  send(p, pixels) {
    const scale = this.view.window.scale ?? [1, 1];
    const request = { window: p.window, placement: p.placement };
    for (const [key, value] of Object.entries(pixels)) request[key] = units(value, key === 'x' || key === 'width' ? scale[0] : scale[1]);
    return call('/api/layout', request).catch((e) => { this.onError(e); this.view.resize(); });
  }

  remove() {
    if (this.selected === null) return;
    const p = this.placement(this.selected);
    this.selected = null;
    call('/api/layout', { window: p.window, remove: p.placement }).catch(this.onError);
  }

  add(module) {
    call('/api/layout', { window: this.view.window.section, add: `${module}!${module}`, x: 10, y: 10 }).catch(this.onError);
  }

  // The selected gauge's outline and its resize handle.
  decorate(overlay) {
    if (!this.active || this.selected === null) return;
    const p = this.drag ? { ...this.placement(this.selected), ...this.drag.box } : this.placement(this.selected);
    if (!p || p.window !== this.view.window.section) return;
    const z = this.view.zoom;
    const rect = (x, y, w, h, cls) => {
      const r = document.createElementNS(SVG, 'rect');
      for (const [k, v] of Object.entries({ x: x * z, y: y * z, width: w * z, height: h * z })) r.setAttribute(k, v);
      r.setAttribute('class', cls);
      overlay.append(r);
    };
    rect(p.x, p.y, p.width, p.height, 'selected');
    rect(p.x + p.width - HANDLE_PX / z, p.y + p.height - HANDLE_PX / z, HANDLE_PX / z, HANDLE_PX / z, 'handle');
  }
}
