// The panel picture: a canvas per placed gauge, the click areas over it,
// hover, click and hold. One window of the panel is shown at a time; the
// pictures of every window are kept, numbered across the windows.
import { call } from './api.js';
import { readChanges } from './picture_changes.js';

const SVG = 'http://www.w3.org/2000/svg';
const RENEW_MS = 150;  // a held press is renewed well inside its lease

// A patch {x, y, width, height, format, data: base64}: 'png' is the whole
// rectangle as a PNG; 'changes' is only its pixels that changed, deflated
// (picture_changes.js).
function decodePatch(patch) {
  const bytes = Uint8Array.from(atob(patch.data), (c) => c.charCodeAt(0));
  if (patch.format === 'png') return createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  if (patch.format !== 'changes') return Promise.reject(new Error(`unknown picture format ${patch.format}`));
  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
  return new Response(inflated).arrayBuffer().then((raw) => readChanges(new Uint8Array(raw), patch.width, patch.height));
}

// Lays a patch over the canvas: a PNG replaces its rectangle (alpha
// included); changes replace their pixels and keep the rest.
function drawPatch(ctx, patch, decoded) {
  if (patch.format === 'png') {
    ctx.clearRect(patch.x, patch.y, patch.width, patch.height);
    ctx.drawImage(decoded, patch.x, patch.y);
    decoded.close();
    return;
  }
  const image = ctx.getImageData(patch.x, patch.y, patch.width, patch.height);
  const { places, channels } = decoded;
  const n = places.length;
  for (let i = 0; i < n; ++i) {
    const to = places[i] * 4;
    for (let c = 0; c < 4; ++c) image.data[to + c] = channels[c * n + i];
  }
  ctx.putImageData(image, patch.x, patch.y);
}

// Read back often by tests and snapshots: kept in memory, drawn without smoothing.
function context(canvas) {
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.imageSmoothingEnabled = false;
  return ctx;
}

export class PanelView {
  constructor(root, overlay, hoverBox, onError) {
    this.root = root;
    this.overlay = overlay;
    this.hoverBox = hoverBox;
    this.onError = onError;
    this.zoom = 1;
    this.showAreas = false;
    this.images = [];  // a canvas per placement
    this.drawing = Promise.resolve();  // the patches received, drawn in order
    this.undrawn = 0;  // messages whose patches are not drawn yet
    this.layout = null;
    this.windowIndex = 0;
    this.hold = null;
    this.editor = null;  // the layout editor, which takes the pointer in edit mode
    root.addEventListener('pointermove', (e) => this.hover(e));
    root.addEventListener('pointerleave', () => { this.hoverBox.hidden = true; this.drawOverlay(null); });
    root.addEventListener('pointerdown', (e) => this.down(e));
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) root.addEventListener(type, () => this.up());
    root.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    // Areas too small for their names show numbers; this names them.
    this.legend = document.createElement('div');
    this.legend.id = 'area-legend';
    this.legend.hidden = true;
    root.after(this.legend);
    root.addEventListener('contextmenu', (e) => e.preventDefault());  // a long touch holds, it opens no menu
    window.addEventListener('blur', () => this.up());
  }

  // A canvas per placement at the server's picture size; a placement that
  // keeps its gauge and size keeps its canvas and what it shows.
  setLayout(layout) {
    this.layout = layout;
    if (this.windowIndex >= layout.windows.length) this.windowIndex = 0;
    const old = this.images;
    this.images = layout.placements.map((p, i) => {
      const width = Math.max(1, Math.round(p.width)), height = Math.max(1, Math.round(p.height));
      const kept = old[i];
      const canvas = kept && kept.width === width && kept.height === height && kept.dataset.gauge === p.gauge
        ? kept : document.createElement('canvas');
      if (canvas !== kept) Object.assign(canvas, { width, height });
      canvas.dataset.gauge = p.gauge;
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', p.gauge);
      // Its code faulted: stopped until its module is rebuilt.
      canvas.classList.toggle('failed', Boolean(p.failed));
      canvas.title = p.failed ?? '';
      return canvas;
    });
    for (const canvas of old) if (!this.images.includes(canvas)) canvas.remove();
    for (const canvas of this.images) this.root.insertBefore(canvas, this.overlay);
    this.resize();
  }

  // Changed rectangles of the gauges' pictures, {placement: patch}: each
  // message's patches are decoded together, then drawn after the message
  // before (drawPatch).
  setPictures(pictures) {
    const patches = Object.entries(pictures).map(([index, patch]) => ({ canvas: this.images[Number(index)], patch }));
    const decoded = Promise.all(patches.map(({ patch }) => decodePatch(patch)));
    this.undrawn += 1;
    this.drawing = Promise.all([this.drawing, decoded]).then(([, decodedPatches]) => {
      patches.forEach(({ canvas, patch }, i) => {
        if (canvas) {
          drawPatch(context(canvas), patch, decodedPatches[i]);
          canvas.dataset.version = Number(canvas.dataset.version ?? 0) + 1;
        } else if (patch.format === 'png') {
          decodedPatches[i].close();
        }
      });
    }).catch(this.onError).finally(() => { this.undrawn -= 1; });
    return this.drawing;
  }

  // Every patch received is drawn.
  get settled() { return this.undrawn === 0; }

  // A placement's picture as the page shows it (straight RGBA rows).
  async pictureData(index) {
    await this.drawing;
    const canvas = this.images[index];
    return context(canvas).getImageData(0, 0, canvas.width, canvas.height);
  }

  // The shown window: its entry in layout.windows.
  get window() { return this.layout.windows[this.windowIndex]; }
  setWindow(index) { this.windowIndex = index; this.resize(); }

  setZoom(zoom) { this.zoom = zoom; this.resize(); }
  // The server dims the background at night as it dims the gauges; the
  // query keeps the browser's cached day and night pictures apart.
  setNight(night) { if (this.night !== night) { this.night = night; this.resize(); } }
  // The window's picture without gauges; a new one with each layout edit.
  backgroundUrl() {
    return `/api/background/${this.windowIndex}.png?night=${this.night ? 1 : 0}&g=${this.layout.generation ?? 0}`;
  }
  setShowAreas(show) { this.showAreas = show; this.drawOverlay(null); }

  resize() {
    if (!this.layout) return;
    const { width, height } = this.window;
    const z = this.zoom;
    Object.assign(this.root.style, {
      width: `${width * z}px`, height: `${height * z}px`, backgroundImage: `url(${this.backgroundUrl()})`,
    });
    this.root.dataset.window = this.window.section;
    this.overlay.setAttribute('width', width * z);
    this.overlay.setAttribute('height', height * z);
    for (const canvas of this.images) canvas.hidden = true;
    for (const p of this.window.placements) {
      this.images[p.index].hidden = false;
      this.placeImage(p.index, p);
    }
    this.drawOverlay(null);
  }

  placeImage(index, box) {
    const z = this.zoom;
    Object.assign(this.images[index].style, {
      left: `${box.x * z}px`, top: `${box.y * z}px`, width: `${box.width * z}px`, height: `${box.height * z}px`,
    });
  }

  // The area under a point of the page: the topmost gauge with an area there.
  hit(event) {
    if (!this.layout) return null;
    const box = this.root.getBoundingClientRect();
    const wx = (event.clientX - box.left) / this.zoom, wy = (event.clientY - box.top) / this.zoom;
    const placements = this.window.placements;
    for (let i = placements.length - 1; i >= 0; --i) {
      const p = placements[i];
      if (wx < p.x || wy < p.y || wx >= p.x + p.width || wy >= p.y + p.height || !p.gauge_width) continue;
      const gx = (wx - p.x) * p.gauge_width / p.width, gy = (wy - p.y) * p.gauge_height / p.height;
      const gauge = this.layout.gauges[p.gauge];
      const area = gauge && gauge.areas.find((a) => gx >= a.x && gy >= a.y && gx < a.x + a.width && gy < a.y + a.height);
      if (area) return { placement: p.index, gauge: p.gauge, area, tooltip: gauge.tooltip };
    }
    return null;
  }

  hover(event) {
    if (this.editor?.active) { this.editor.move(event); return; }
    const hit = this.hit(event);
    this.root.style.cursor = hit ? (hit.area.repeats ? 'ns-resize' : 'pointer') : 'default';
    this.drawOverlay(hit);
    if (!hit) { this.hoverBox.hidden = true; return; }
    const events = hit.area.events.map((e) => `${e.name} (${e.event})`).join(', ');
    this.hoverBox.textContent = [`${hit.gauge} · ${hit.area.name}${hit.area.repeats ? ' · repeats while held' : ''}`,
      hit.tooltip, events].filter(Boolean).join(' — ');
    Object.assign(this.hoverBox.style, { left: `${event.clientX + 14}px`, top: `${event.clientY + 14}px` });
    this.hoverBox.hidden = false;
  }

  drawOverlay(hover) {
    this.overlay.replaceChildren();
    if (!this.layout) return;
    const z = this.zoom;
    const outline = (p, a, cls) => {
      const r = document.createElementNS(SVG, 'rect');
      const sx = p.width / p.gauge_width, sy = p.height / p.gauge_height;
      r.setAttribute('x', (p.x + a.x * sx) * z);
      r.setAttribute('y', (p.y + a.y * sy) * z);
      r.setAttribute('width', a.width * sx * z);
      r.setAttribute('height', a.height * sy * z);
      if (cls) r.setAttribute('class', cls);
      const title = document.createElementNS(SVG, 'title');
      title.textContent = `${p.gauge} · ${a.index} ${a.name}`;
      r.append(title);
      this.overlay.append(r);
      return { x: (p.x + a.x * sx) * z, y: (p.y + a.y * sy) * z, width: a.width * sx * z };
    };
    // Each area's number, with its name where it fits (as render --areas
    // labels them); scenarios name areas either way.
    const legend = [];
    const label = (box, p, a) => {
      const text = document.createElementNS(SVG, 'text');
      const named = `${a.index} ${a.name}`;
      const fits = !a.name || named.length * 6 <= box.width;
      if (!fits) legend.push(`${p.gauge} ${named}`);
      text.textContent = fits && a.name ? named : String(a.index);
      text.setAttribute('x', box.x + 2);
      text.setAttribute('y', box.y + 10);
      text.dataset.area = a.index;
      this.overlay.append(text);
    };
    if (this.showAreas)
      for (const p of this.window.placements)
        for (const a of (this.layout.gauges[p.gauge]?.areas ?? [])) if (p.gauge_width) label(outline(p, a, ''), p, a);
    if (!hover) {
      this.legend.hidden = legend.length === 0;
      this.legend.replaceChildren(...legend.map((line) => Object.assign(document.createElement('span'), { textContent: line })));
    }
    if (hover) outline(this.layout.placements[hover.placement], hover.area, 'hover');
    this.editor?.decorate(this.overlay);
  }

  down(event) {
    if (event.button !== 0) return;
    if (this.editor?.active) { event.preventDefault(); this.editor.down(event); return; }
    const hit = this.hit(event);
    if (!hit) return;
    event.preventDefault();
    const target = { gauge: hit.gauge, area: hit.area.index };
    if (!hit.area.repeats) {
      call('/api/click', target).catch(this.onError);
      return;
    }
    this.root.setPointerCapture(event.pointerId);
    this.up();
    // A hold's requests go one at a time, in order: a renewal still on its
    // way must not reach the workbench after the release and start the
    // hold again. A renewal due while one is in flight is skipped.
    const hold = { target, last: Promise.resolve(), inFlight: false };
    hold.send = (path) => {
      hold.last = hold.last.then(() => call(path, target)).catch(this.onError);
      return hold.last;
    };
    const renew = () => {
      if (hold.inFlight) return;
      hold.inFlight = true;
      hold.send('/api/press').finally(() => { hold.inFlight = false; });
    };
    renew();
    hold.timer = setInterval(renew, RENEW_MS);
    this.hold = hold;
  }

  // The wheel over a knob turns it: a notch up clicks its right half, a
  // notch down its left half, once per notch.
  wheel(event) {
    if (this.editor?.active) return;
    const hit = this.hit(event);
    const knob = hit && /^(.*), (left|right) half$/.exec(hit.area.name);
    if (!knob) return;
    event.preventDefault();
    const side = event.deltaY < 0 ? 'right' : 'left';
    const area = this.layout.gauges[hit.gauge].areas.find((a) => a.name === `${knob[1]}, ${side} half`);
    if (!area || event.deltaY === 0) return;
    const notches = event.deltaMode === 0 ? Math.max(1, Math.round(Math.abs(event.deltaY) / 100)) : Math.abs(Math.round(event.deltaY)) || 1;
    for (let i = 0; i < notches; ++i) call('/api/click', { gauge: hit.gauge, area: area.index }).catch(this.onError);
  }

  up() {
    this.editor?.up();
    if (!this.hold) return;
    clearInterval(this.hold.timer);
    this.hold.send('/api/release');
    this.hold = null;
  }

  // The current picture as a PNG blob, at the window's own size.
  async snapshot() {
    const { width, height, placements } = this.window;
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(width);
    canvas.height = Math.ceil(height);
    const ctx = canvas.getContext('2d');
    const background = new Image();
    background.src = this.backgroundUrl();
    await background.decode();
    ctx.drawImage(background, 0, 0, width, height);
    await this.drawing;
    placements.forEach((p) => ctx.drawImage(this.images[p.index], p.x, p.y, p.width, p.height));
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  }
}
