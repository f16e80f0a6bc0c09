// A PDF's streams are packed like a zip's parts: a Flate stream of a few hundred KB can unpack to
// gigabytes, and pdf.js unpacks a stream whole when a page needs it. Before pdf.js is given a file, each
// stream is unpacked here, a slice at a time and nothing kept, and the file is refused once a stream or
// all of them together pass the limits. What a stream's dictionary says is not trusted for that: pdf.js
// reads names spelt with #xx escapes, comments, long dictionaries and filters named by reference, so
// every stream whose data is zlib data is measured, and so is what that unpacks to when it is zlib data
// again. Flate data standing behind another filter, LZW, and an encrypted file's streams cannot be
// measured so: such a file is refused too.
import { Inflate } from "fflate";
import { ArchiveTooLargeError, UnmeasuredStreamError, type ArchiveLimits } from "./attachmentLimits";
import { INFLATE_SLICE_BYTES } from "./archiveBounds";

const MB = 1024 * 1024;

/** How far a PDF's streams may unpack: a page's contents, fonts and pictures, with room for large scans. */
export const PDF_LIMITS: ArchiveLimits = { entryBytes: 64 * MB, totalBytes: 512 * MB };

// A name may spell any of its characters as #xx: /F#6CateDecode is /FlateDecode.
const withNamesDecoded = (text: string) => text.replace(/#([0-9A-Fa-f]{2})/g, (_m, hex: string) => String.fromCharCode(parseInt(hex, 16)));
const names = (...spelt: string[]) => new RegExp(`/(?:${spelt.join("|")})(?=[\\s/\\[\\]<>(){}%]|$)`);
const FLATE = names("FlateDecode", "Fl");
// Filters whose output a Flate filter after them takes: the Flate data then does not show as zlib data.
const HIDING = names("ASCIIHexDecode", "AHx", "ASCII85Decode", "A85", "RunLengthDecode", "RL", "Crypt");
const UNMEASURED = [
  names("LZWDecode", "LZW"),
  names("Encrypt"),
  // A filter named by reference, whose object may lie packed in an object stream.
  /\/Filter(?=[\s%])(?:\s|%[^\r\n]*)*\d/,
];

// Unpacking nested in unpacking: Flate behind Flate, as deep as this is followed.
const MOST_NESTED = 4;

const latin1 = new TextDecoder("latin1");

const isZlibHeader = (a: number, b: number) => (a & 0x0f) === 8 && ((a << 8) | b) % 31 === 0;

class PastRoom extends Error {}

// Whether the inflater has read its stream's last block to the end, from its state (`s`): the last
// block begun (`f`) and none open (`l`). Past its end it would only gather what it is given.
function inflaterEnded(inflater: Inflate): boolean {
  const state = (inflater as unknown as { s?: { f?: number; l?: unknown } }).s;
  return !!state?.f && !state.l;
}

// Takes zlib data a slice at a time and counts, through `count`, the bytes it unpacks to and those that
// output unpacks to when it is zlib data in turn; answers whether it takes more. Data that is no zlib
// stream, or breaks, counts what came before.
function zlibCounter(depth: number, count: (bytes: number) => void): (slice: Uint8Array, last: boolean) => boolean {
  const head: number[] = [];
  let inflater: Inflate | null = null;
  let done = false;
  const inner = depth < MOST_NESTED ? zlibCounter(depth + 1, count) : null;
  let innerWants = true;
  return (slice, last) => {
    if (done) return false;
    let data = slice;
    if (!inflater) {
      const need = 2 - head.length;
      head.push(...slice.subarray(0, need));
      data = slice.subarray(need);
      if (head.length < 2) return true;
      if (!isZlibHeader(head[0], head[1])) {
        done = true;
        return false;
      }
      inflater = new Inflate((out, final) => {
        count(out.length);
        for (let at = 0; inner && innerWants && at < out.length; at += INFLATE_SLICE_BYTES)
          innerWants = inner(out.subarray(at, at + INFLATE_SLICE_BYTES), final && at + INFLATE_SLICE_BYTES >= out.length);
      });
    }
    try {
      inflater.push(data, last);
      done = last || inflaterEnded(inflater);
    } catch (err) {
      if (err instanceof PastRoom) throw err;
      done = true;
    }
    return !done;
  };
}

// The bytes a stream's data unpacks to (nested unpacking included), counted only until they pass `room`.
function unpackedSize(data: Uint8Array, room: number): number {
  let size = 0;
  const push = zlibCounter(0, (bytes) => {
    size += bytes;
    if (size > room) throw new PastRoom();
  });
  try {
    for (let at = 0; at < data.length; at += INFLATE_SLICE_BYTES) {
      if (!push(data.subarray(at, at + INFLATE_SLICE_BYTES), at + INFLATE_SLICE_BYTES >= data.length)) break;
    }
  } catch (err) {
    if (!(err instanceof PastRoom)) throw err;
  }
  return size;
}

// Where a stream's data starts: past the end of the line its "stream" keyword stands on, as pdf.js reads it.
function dataStart(text: string, keyword: number): number {
  const eol = text.slice(keyword + 6, keyword + 6 + 256).search(/[\r\n]/);
  if (eol < 0) return -1;
  const at = keyword + 6 + eol;
  return text[at] === "\r" && text[at + 1] === "\n" ? at + 2 : at + 1;
}

/**
 * Throws ArchiveTooLargeError when a stream, or all of them together, unpacks to more than `limits`,
 * and UnmeasuredStreamError for a file whose streams cannot be measured; otherwise gives the bytes the
 * streams unpack to.
 */
export function measurePdfStreams(bytes: Uint8Array, limits: ArchiveLimits = PDF_LIMITS): number {
  const text = latin1.decode(bytes);
  const named = withNamesDecoded(text);
  if (UNMEASURED.some((p) => p.test(named)) || (HIDING.test(named) && FLATE.test(named))) throw new UnmeasuredStreamError();
  let unpacked = 0;
  for (let at = text.indexOf("stream"); at >= 0; at = text.indexOf("stream", at + 6)) {
    if (text.startsWith("end", at - 3)) continue;
    const start = dataStart(text, at);
    if (start < 0 || start + 1 >= bytes.length || !isZlibHeader(bytes[start], bytes[start + 1])) continue;
    // To the file's end: zlib data ends by itself, wherever a /Length or an "endstream" says it does.
    const room = Math.min(limits.entryBytes, limits.totalBytes - unpacked);
    const size = unpackedSize(bytes.subarray(start), room);
    unpacked += size;
    if (size > room) throw new ArchiveTooLargeError(limits, unpacked);
  }
  return unpacked;
}
