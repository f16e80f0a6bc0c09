// Word and spreadsheet files are zip archives, and the attachment limit is on their packed size:
// deflate packs up to 1,032 bytes into one, so a file of a few hundred KB can unpack to gigabytes, and
// the readers unpack every part they read whole into memory. Before a reader is given an archive, its
// parts are measured here as the readers' zip library will find them: first the sizes the archive
// declares, then, since those can lie, the bytes each part really unpacks to, a slice at a time and
// stopping as soon as a limit is passed. Nothing unpacked is kept.
import { Inflate } from "fflate";
import { ARCHIVE_LIMITS, ArchiveTooLargeError, type ArchiveLimits } from "./attachmentLimits";

/**
 * Packed bytes handed to the inflater at once. Its output for a push is held whole until the push
 * returns, and one packed byte unpacks to at most 1,032, so no more than about 4 MB is held at a time.
 */
export const INFLATE_SLICE_BYTES = 4096;

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_END_OF_DIRECTORY = 0x06064b50;
const DIRECTORY_HEADER = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const ZIP64_EXTRA = 0x0001;
const FULL_16 = 0xffff;
const FULL_32 = 0xffffffff;
const STORED = 0;
const DEFLATED = 8;

interface Part {
  name: string;
  method: number;
  declared: number;
  packed: Uint8Array;
}

class Bytes {
  readonly view: DataView;
  constructor(readonly data: Uint8Array) {
    this.view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  }
  private within(at: number, size: number): void {
    if (!(at >= 0 && at + size <= this.data.length)) throw new Error("corrupted zip: a record runs past the end");
  }
  u16(at: number): number {
    this.within(at, 2);
    return this.view.getUint16(at, true);
  }
  u32(at: number): number {
    this.within(at, 4);
    return this.view.getUint32(at, true);
  }
  u64(at: number): number {
    return this.u32(at) + this.u32(at + 4) * 2 ** 32;
  }
  is(at: number, signature: number): boolean {
    return at >= 0 && at + 4 <= this.data.length && this.view.getUint32(at, true) === signature;
  }
  lastIndexOf(signature: number): number {
    for (let at = this.data.length - 4; at >= 0; at--) if (this.view.getUint32(at, true) === signature) return at;
    return -1;
  }
  slice(at: number, size: number): Uint8Array {
    this.within(at, size);
    return this.data.subarray(at, at + size);
  }
}

/**
 * The directory found as the readers' zip library finds it: from the last end record (the last 64-bit
 * one when a field of it is full), with the bytes put before the archive that move every offset.
 */
function directory(zip: Bytes): { shift: number; offset: number } {
  const end = zip.lastIndexOf(END_OF_DIRECTORY);
  if (end < 0) throw new Error("not a zip archive");
  let size = zip.u32(end + 12);
  let offset = zip.u32(end + 16);
  let expectedEnd = offset + size;
  if ([4, 6, 8, 10].some((at) => zip.u16(end + at) === FULL_16) || size === FULL_32 || offset === FULL_32) {
    const locator = zip.lastIndexOf(ZIP64_LOCATOR);
    if (locator < 0) throw new Error("corrupted zip: no 64-bit end locator");
    let end64 = zip.u64(locator + 8);
    if (!zip.is(end64, ZIP64_END_OF_DIRECTORY)) end64 = zip.lastIndexOf(ZIP64_END_OF_DIRECTORY);
    if (end64 < 0) throw new Error("corrupted zip: no 64-bit end record");
    size = zip.u64(end64 + 40);
    offset = zip.u64(end64 + 48);
    expectedEnd = offset + size + 20 + 12 + zip.u64(end64 + 4);
  }
  const shift = end - expectedEnd;
  if (shift < 0) throw new Error("corrupted zip: bytes are missing");
  return { shift, offset };
}

/**
 * A directory header's 64-bit sizes for each of its 32-bit fields that is full, in the order the format
 * puts them; of several such extra fields the last counts, as it does for the readers.
 */
function zip64Fields(zip: Bytes, extra: number, extraLength: number, fields: number[]): number[] {
  let found = -1;
  for (let at = extra; at + 4 < extra + extraLength; at += 4 + zip.u16(at + 2)) if (zip.u16(at) === ZIP64_EXTRA) found = at + 4;
  if (found < 0) return fields;
  let next = found;
  return fields.map((value) => {
    if (value !== FULL_32) return value;
    next += 8;
    return zip.u64(next - 8);
  });
}

/** Every part the directory lists, headers read while their signature holds, and the packed bytes a reader would unpack. */
function parts(zip: Bytes): Part[] {
  const { shift, offset } = directory(zip);
  const found: Part[] = [];
  for (let at = shift + offset; zip.is(at, DIRECTORY_HEADER);) {
    const nameLength = zip.u16(at + 28);
    const extraLength = zip.u16(at + 30);
    if (zip.u16(at + 8) & 1) throw new Error("encrypted zip parts are not read");
    const [declared, packedSize, local] = zip64Fields(zip, at + 46 + nameLength, extraLength, [zip.u32(at + 24), zip.u32(at + 20), zip.u32(at + 42)]);
    const header = shift + local;
    if (!zip.is(header, LOCAL_HEADER)) throw new Error("corrupted zip: a part's header is missing");
    const data = header + 30 + zip.u16(header + 26) + zip.u16(header + 28);
    const name = new TextDecoder().decode(zip.slice(at + 46, nameLength));
    found.push({ name, method: zip.u16(at + 10), declared, packed: zip.slice(data, packedSize) });
    at += 46 + nameLength + extraLength + zip.u16(at + 32);
  }
  return found;
}

// Hands what a part unpacks to to `take`, a slice at a time, until it answers false.
function unpack(part: Part, take: (chunk: Uint8Array) => boolean): void {
  if (part.method === STORED) {
    take(part.packed);
    return;
  }
  if (part.method !== DEFLATED) throw new Error(`zip compression ${part.method} is not read`);
  let more = true;
  const inflater = new Inflate((chunk) => {
    if (more) more = take(chunk);
  });
  for (let at = 0; at < part.packed.length && more; at += INFLATE_SLICE_BYTES) {
    const end = Math.min(at + INFLATE_SLICE_BYTES, part.packed.length);
    inflater.push(part.packed.subarray(at, end), end === part.packed.length);
  }
}

/** The bytes a part unpacks to, counted only until they pass `room`. */
function unpackedSize(part: Part, room: number): number {
  if (part.method === STORED) return part.packed.length;
  let size = 0;
  unpack(part, (chunk) => (size += chunk.length) <= room);
  return size;
}

/** An archive's parts by name, each with the size it declares, to be unpacked as far as a reader needs. */
export interface ArchivePart {
  name: string;
  declared: number;
  /** Hands the part's bytes to `take` a slice at a time, until it answers false. */
  unpack(take: (chunk: Uint8Array) => boolean): void;
}

/** The parts of an archive measureArchive has let through, in the directory's order. */
export function archiveParts(bytes: Uint8Array): ArchivePart[] {
  return parts(new Bytes(bytes)).map((part) => ({ name: part.name, declared: part.declared, unpack: (take) => unpack(part, take) }));
}

/**
 * Throws ArchiveTooLargeError when a part, or all of them together, declares or unpacks to more than
 * the limits, and a plain error when the archive cannot be read; otherwise gives the bytes unpacked.
 * Only the parts `unpacked` names are unpacked to be measured (a reader that is given another part
 * only as far as it needs measures that itself); every part's declared size counts.
 */
export function measureArchive(bytes: Uint8Array, limits: ArchiveLimits = ARCHIVE_LIMITS, measured: (name: string) => boolean = () => true): number {
  const all = parts(new Bytes(bytes));
  const declared = all.reduce((sum, part) => sum + part.declared, 0);
  if (declared > limits.totalBytes || all.some((part) => part.declared > limits.entryBytes)) throw new ArchiveTooLargeError(limits, 0);
  let unpacked = 0;
  for (const part of all.filter((p) => measured(p.name))) {
    const room = Math.min(limits.entryBytes, limits.totalBytes - unpacked);
    const size = unpackedSize(part, room);
    unpacked += size;
    if (size > room) throw new ArchiveTooLargeError(limits, unpacked);
  }
  return unpacked;
}
