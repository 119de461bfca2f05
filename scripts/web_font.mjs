// The browser build's font: DejaVu Sans cut down to the characters the game can show, so that the
// page downloads about a twentieth of it.
//
//   node scripts/web_font.mjs FONT.ttf OUT.ttf DIR...
//
// Kept: every character in the files under the DIRs (the content, every language's strings, and
// the game's own texts in its sources), printable ASCII, Latin-1, Latin Extended-A and the common
// punctuation (what a player may type as a name). Any other character is drawn as the font's
// missing-glyph box. The cutting is fontTools' pyftsubset (Debian's fonttools package).
import { execFileSync } from 'node:child_process';
import { promises as fs } from 'node:fs';
import path from 'node:path';

const [font, out, ...dirs] = process.argv.slice(2);
if (!font || !out || dirs.length === 0) {
  console.error('usage: node scripts/web_font.mjs FONT.ttf OUT.ttf DIR...');
  process.exit(2);
}

const TEXT = /\.(json|cpp|h|txt|scn)$/;
const codes = new Set();
const range = (from, to) => {
  for (let c = from; c <= to; ++c) codes.add(c);
};
range(0x20, 0x7e);      // printable ASCII
range(0xa0, 0x17f);     // Latin-1 and Latin Extended-A
range(0x2010, 0x2027);  // dashes, quotation marks, the ellipsis
range(0x2030, 0x203a);

async function gather(dir) {
  for (const entry of await fs.readdir(dir, { withFileTypes: true })) {
    const at = path.join(dir, entry.name);
    if (entry.isDirectory()) await gather(at);
    else if (entry.isFile() && TEXT.test(entry.name))
      for (const ch of await fs.readFile(at, 'utf8')) {
        const c = ch.codePointAt(0);
        if (c >= 0x20 && c !== 0xfffd) codes.add(c);
      }
  }
}
for (const dir of dirs) await gather(dir);

const unicodes = [...codes].sort((a, b) => a - b).map((c) => c.toString(16).padStart(4, '0')).join(',');
await fs.mkdir(path.dirname(out), { recursive: true });
execFileSync('pyftsubset', [font, `--output-file=${out}`, `--unicodes=${unicodes}`, '--no-hinting', '--notdef-outline',
  '--name-IDs=*', '--name-languages=*'], { stdio: 'inherit' });
const [before, after] = [(await fs.stat(font)).size, (await fs.stat(out)).size];
console.log(`web_font: ${codes.size} characters, ${before} -> ${after} bytes`);
