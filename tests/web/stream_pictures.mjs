// The stream's pictures as a reader keeps them: whole PNGs, and rectangles
// sent as a PNG or as their changed pixels, laid over each other as the page
// lays them, to compare with the server's (tools/stream-bench.mjs, the tests).
import { inflateSync } from 'node:zlib';
import { readChanges } from '../../web/picture_changes.js';

// ---------------------------------------------------------------- PNG ----
// Enough of PNG to compare what a reader ends with to the server's final
// pictures: 8-bit grey, RGB, palette, grey+alpha and RGBA, not interlaced.
function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  let palette = null;
  let transparency = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNG is read here');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'tRNS') transparency = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = y * (stride + 1) + 1;
    const row = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[row + x - channels] : 0;
      const b = y > 0 ? rows[row - stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[row - stride + x - channels] : 0;
      const v = raw[src + x];
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[row + x] = (v + predicted) & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = rows.subarray(i * channels, i * channels + channels);
    let px;
    if (colourType === 6) px = s;
    else if (colourType === 2) px = [s[0], s[1], s[2], 255];
    else if (colourType === 0) px = [s[0], s[0], s[0], 255];
    else if (colourType === 4) px = [s[0], s[0], s[0], s[1]];
    else px = [palette[s[0] * 3], palette[s[0] * 3 + 1], palette[s[0] * 3 + 2], transparency?.[s[0]] ?? 255];
    rgba.set(px, i * 4);
  }
  return { width, height, rgba };
}

// Changes (web/picture_changes.js, deflated) laid over a picture.
function applyChanges(picture, patch) {
  const { places, channels } = readChanges(inflateSync(Buffer.from(patch.data, 'base64')), patch.width, patch.height);
  const n = places.length;
  for (let i = 0; i < n; ++i) {
    const x = patch.x + (places[i] % patch.width), y = patch.y + Math.floor(places[i] / patch.width);
    for (let c = 0; c < 4; ++c) picture.rgba[(y * picture.width + x) * 4 + c] = channels[c * n + i];
  }
}

// A placement's picture as a reader keeps it: the latest whole PNG, or
// pixels with the rectangles received since laid over them, as the page
// does (each rectangle replaces what it covers).
export class KeptPicture {
  constructor() { this.whole = null; this.pixels = null; this.patches = []; }

  receive(picture) {
    if (typeof picture === 'string') {
      this.whole = picture;
      this.pixels = null;
      this.patches = [];
      return;
    }
    if (picture.format !== 'png' && picture.format !== 'changes') throw new Error(`unknown picture format ${picture.format}`);
    this.patches.push(picture);
    if (this.patches.length > 64) this.settle();  // bounds what a long run keeps
  }

  settle() {
    if (this.whole !== null) {
      this.pixels = decodePng(Buffer.from(this.whole, 'base64'));
      this.whole = null;
    }
    for (const patch of this.patches) {
      if (patch.format === 'changes') {
        if (!this.pixels) throw new Error('changes arrived before any whole picture');
        applyChanges(this.pixels, patch);
        continue;
      }
      const image = decodePng(Buffer.from(patch.data, 'base64'));
      const fullSize = patch.x === 0 && patch.y === 0 && (!this.pixels ||
        (image.width === this.pixels.width && image.height === this.pixels.height));
      if (fullSize) {
        this.pixels = image;
        continue;
      }
      if (!this.pixels) throw new Error('a rectangle arrived before any whole picture');
      for (let y = 0; y < image.height; ++y) {
        const to = ((patch.y + y) * this.pixels.width + patch.x) * 4;
        this.pixels.rgba.set(image.rgba.subarray(y * image.width * 4, (y + 1) * image.width * 4), to);
      }
    }
    this.patches = [];
    return this.pixels;
  }

  // Same picture as `other`? Fully transparent pixels match whatever colour
  // they carry.
  equals(other) {
    if (this.whole !== null && this.patches.length === 0 && other.whole !== null && other.patches.length === 0 &&
      this.whole === other.whole) return true;
    const a = this.settle();
    const b = other.settle();
    if (!a || !b || a.width !== b.width || a.height !== b.height) return false;
    for (let i = 0; i < a.rgba.length; i += 4) {
      if (a.rgba[i + 3] === 0 && b.rgba[i + 3] === 0) continue;
      for (let k = 0; k < 4; ++k) if (a.rgba[i + k] !== b.rgba[i + k]) return false;
    }
    return true;
  }
}

// Whether `newer` replaces every pixel of `older`: a whole picture, or a
// rectangle holding the older one.
export function covers(newer, older) {
  if (typeof newer === 'string') return true;
  if (typeof older === 'string' || newer.format !== 'png') return false;
  return newer.x <= older.x && newer.y <= older.y && newer.x + newer.width >= older.x + older.width &&
    newer.y + newer.height >= older.y + older.height;
}

export function referencePictures(pictures) {
  const kept = new Map();
  for (const [index, picture] of Object.entries(pictures)) {
    const k = new KeptPicture();
    k.receive(picture);
    kept.set(index, k);
  }
  return kept;
}
