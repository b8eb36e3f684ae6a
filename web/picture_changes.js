// A stream picture sent as only the pixels of its rectangle that changed
// (format 'changes'), once inflated: a count R, then R counts giving runs of
// pixels kept and changed in turn, row after row, beginning with kept; then
// the changed pixels' red bytes, their green, their blue and their alpha,
// straight. Counts are LEB128. Read by the page and by the stream's tests.

// The changed pixels' places in the rectangle, and their channels (all the
// red bytes, then green, blue, alpha).
export function readChanges(raw, width, height) {
  let at = 0;
  const count = () => {
    let n = 0;
    for (let shift = 0; at < raw.length; shift += 7) {
      const byte = raw[at++];
      n += (byte & 0x7f) * 2 ** shift;
      if (!(byte & 0x80)) return n;
    }
    throw new Error('picture changes cut short');
  };
  const runs = count();
  const places = [];
  let pixel = 0;
  for (let r = 0; r < runs; ++r) {
    const n = count();
    if (r % 2) for (let i = 0; i < n; ++i) places.push(pixel + i);
    pixel += n;
  }
  if (pixel !== width * height || raw.length - at !== places.length * 4)
    throw new Error('picture changes do not fit their rectangle');
  return { places, channels: raw.subarray(at) };
}
