// A PDF's streams are packed like a zip's parts: a Flate stream of a few hundred KB can unpack to
// gigabytes, and pdf.js unpacks a stream whole when a page needs it. Before pdf.js is given a file, each
// Flate stream is unpacked here, a slice at a time and nothing kept, and the file is refused once a
// stream or all of them together pass the limits. A stream whose Flate data stands behind another
// filter, or packed with LZW, cannot be measured so: such a file is refused too.
import { Inflate } from "fflate";
import { ArchiveTooLargeError, UnmeasuredStreamError, type ArchiveLimits } from "./attachmentLimits";
import { INFLATE_SLICE_BYTES } from "./archiveBounds";

const MB = 1024 * 1024;

/** How far a PDF's streams may unpack: a page's contents, fonts and pictures, with room for large scans. */
export const PDF_LIMITS: ArchiveLimits = { entryBytes: 64 * MB, totalBytes: 512 * MB };

// What a stream's dictionary says of its filters and length, from the text before "stream".
const FILTERS = /\/Filter\s*(\[[^\]]*\]|\/[A-Za-z0-9]+)/;
const LENGTH = /\/Length\s+(\d+)(?:\s+(\d+)\s+R)?/;

const latin1 = new TextDecoder("latin1");

// Objects that are a bare number, as a /Length may name one: found once for a file, when first asked.
function numberObjects(text: string): Map<string, number> {
  const found = new Map<string, number>();
  for (const m of text.matchAll(/(?:^|\s)(\d+)\s+(\d+)\s+obj\s+(\d+)\s+endobj/g)) found.set(`${m[1]} ${m[2]}`, Number(m[3]));
  return found;
}

// The stream's data: as long as its /Length says (resolved when it names an object), or up to
// "endstream", whichever is longer: pdf.js reads past a /Length that falls short.
function streamData(bytes: Uint8Array, text: string, dictionary: string, start: number, numbers: () => Map<string, number>): Uint8Array {
  const length = LENGTH.exec(dictionary);
  const size = !length ? -1 : length[2] === undefined ? Number(length[1]) : (numbers().get(`${length[1]} ${length[2]}`) ?? -1);
  const end = text.indexOf("endstream", start);
  const byEnd = end < 0 ? bytes.length : end;
  return bytes.subarray(start, Math.min(bytes.length, Math.max(byEnd, size >= 0 ? start + size : byEnd)));
}

// The bytes a zlib stream unpacks to, counted only until they pass `room`; 0 for data that is no zlib
// stream (which pdf.js refuses as well).
function unpackedSize(data: Uint8Array, room: number): number {
  if (data.length < 2 || (data[0] & 0x0f) !== 8 || ((data[0] << 8) | data[1]) % 31 !== 0) return 0;
  let size = 0;
  const inflater = new Inflate((chunk) => {
    size += chunk.length;
  });
  try {
    for (let at = 2; at < data.length && size <= room; at += INFLATE_SLICE_BYTES) {
      const end = Math.min(at + INFLATE_SLICE_BYTES, data.length);
      inflater.push(data.subarray(at, end), end === data.length);
    }
  } catch {
    // Data that ends or breaks early unpacks to what came before.
  }
  return size;
}

/**
 * Throws ArchiveTooLargeError when a Flate stream, or all of them together, unpacks to more than
 * `limits`, and UnmeasuredStreamError for a stream that cannot be measured; otherwise gives the bytes
 * the streams unpack to.
 */
export function measurePdfStreams(bytes: Uint8Array, limits: ArchiveLimits = PDF_LIMITS): number {
  const text = latin1.decode(bytes);
  let numbers: Map<string, number> | undefined;
  const numbered = () => (numbers ??= numberObjects(text));
  let unpacked = 0;
  for (let at = text.indexOf("stream"); at >= 0; at = text.indexOf("stream", at + 6)) {
    if (text.startsWith("end", at - 3)) continue;
    const start = text[at + 6] === "\r" && text[at + 7] === "\n" ? at + 8 : text[at + 6] === "\n" ? at + 7 : -1;
    if (start < 0) continue;
    const open = text.lastIndexOf("obj", at);
    const dictionary = text.slice(Math.max(open, at - 4096), at);
    const filters = FILTERS.exec(dictionary)?.[1].match(/\/[A-Za-z0-9]+/g) ?? [];
    if (filters.some((f) => f === "/LZWDecode" || f === "/LZW")) throw new UnmeasuredStreamError();
    const flate = filters.findIndex((f) => f === "/FlateDecode" || f === "/Fl");
    if (flate > 0) throw new UnmeasuredStreamError();
    if (flate < 0) continue;
    const room = Math.min(limits.entryBytes, limits.totalBytes - unpacked);
    const size = unpackedSize(streamData(bytes, text, dictionary, start, numbered), room);
    unpacked += size;
    if (size > room) throw new ArchiveTooLargeError(limits, unpacked);
  }
  return unpacked;
}
