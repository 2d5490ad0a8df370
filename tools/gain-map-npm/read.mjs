// Reads an Ultra HDR JPEG with @monogrid/gainmap-js twice: as written, and with the hdrgm XMP
// made unreadable (its namespace changed), so that only the ISO 21496-1 segment can give the
// metadata. Prints one JSON line.
import { readFileSync } from 'node:fs';
import { extractGainmapFromJPEG } from '@monogrid/gainmap-js';
const file = new Uint8Array(readFileSync(process.argv[2]));
const asWritten = (await extractGainmapFromJPEG(file.slice())).metadata;
const noXmp = file.slice();
const ns = new TextEncoder().encode('http://ns.adobe.com/hdr-gain-map/1.0/');
let hidden = 0;
for (let i = 0; i + ns.length <= noXmp.length; ++i) {
  let match = true;
  for (let k = 0; k < ns.length && match; ++k) match = noXmp[i + k] === ns[k];
  if (match) { noXmp[i + 7] = 'X'.charCodeAt(0); ++hidden; }
}
let isoOnly;
try { isoOnly = (await extractGainmapFromJPEG(noXmp)).metadata; } catch (e) { isoOnly = String(e); }
console.log(JSON.stringify({ hiddenXmpNamespaces: hidden, asWritten, isoOnly }));
