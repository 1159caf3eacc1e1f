// Run by the build after the page is linked: draws the home-screen icons, writes the web app
// manifest, and writes the service worker with a version taken from what was built, so every
// build that changes a file is a new worker. Usage: node web/finish_page.mjs BUILD_DIR
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync, renameSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const themeColour = '#1a1a1f';

// ---- PNG ----------------------------------------------------------------------------------
const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
// rgba: size*size*4 bytes, rows top to bottom.
export function encodePng(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 4 + 1)] = 0;  // no filter
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// ---- The icon: a head on a pastel disc on the game's dark backdrop, two eyes and a smile --------------
// Shapes in a unit square (0..1, y down); the first shape that covers a point gives its colour.
// The head sits well inside the middle 80%, so a launcher's round or squircle mask keeps it.
const hex = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
const shapes = [
  { colour: hex('#1a1a1f'), inside: (x, y) => (x - 0.36) ** 2 + (y - 0.45) ** 2 < 0.035 ** 2 },  // eyes
  { colour: hex('#1a1a1f'), inside: (x, y) => (x - 0.64) ** 2 + (y - 0.45) ** 2 < 0.035 ** 2 },
  { colour: hex('#c8506a'),  // the smile: a band of a ring, its lower half
    inside: (x, y) => { const d = Math.hypot(x - 0.5, y - 0.52); return y > 0.56 && d > 0.12 && d < 0.165; } },
  { colour: hex('#f2c6a0'), inside: (x, y) => ((x - 0.5) / 0.27) ** 2 + ((y - 0.5) / 0.31) ** 2 < 1 },  // head
  { colour: hex('#7fc8b8'), inside: (x, y) => Math.hypot(x - 0.5, y - 0.5) < 0.40 },  // pastel disc
];
const backdrop = hex(themeColour);

export function drawIcon(size) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = 4;  // 4 x 4 samples a pixel for smooth edges
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
          const c = shapes.find((s) => s.inside(x, y))?.colour ?? backdrop;
          for (let i = 0; i < 3; i++) sum[i] += c[i];
        }
      }
      const at = (py * size + px) * 4;
      for (let i = 0; i < 3; i++) rgba[at + i] = Math.round(sum[i] / (n * n));
      rgba[at + 3] = 255;
    }
  }
  return encodePng(size, rgba);
}

export const manifest = {
  name: 'Kelvara',
  short_name: 'Kelvara',
  description: 'Build a head: shape it, paint it, give it a face.',
  start_url: './',
  scope: './',
  display: 'standalone',
  orientation: 'portrait',
  background_color: themeColour,
  theme_color: themeColour,
  icons: [
    { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any maskable' },
    { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any maskable' },
  ],
};

// Written beside and renamed over: a build stopped half-way leaves no half file behind.
function put(file, data) {
  writeFileSync(file + '.part', data);
  renameSync(file + '.part', file);
}

export function finish(dir) {
  for (const size of [192, 512]) put(resolve(dir, `icon-${size}.png`), drawIcon(size));
  put(resolve(dir, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');
  // The version: a digest of every file the worker keeps, and of the worker itself.
  const template = readFileSync(resolve(here, 'sw.js'), 'utf8');
  const digest = createHash('sha256').update(template);
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
                      'icon-192.png', 'icon-512.png'])
    digest.update(name).update(readFileSync(resolve(dir, name)));
  const version = digest.digest('hex').slice(0, 16);
  put(resolve(dir, 'sw.js'), template.replace('@KELVARA_BUILD_VERSION@', version));
  return version;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node web/finish_page.mjs BUILD_DIR');
    process.exit(2);
  }
  try {
    console.log(`kelvara: the page's offline files are version ${finish(dir)}`);
  } catch (e) {
    console.error(`kelvara: cannot finish the page in ${dir}: ${e.message}`);
    process.exit(1);
  }
}
