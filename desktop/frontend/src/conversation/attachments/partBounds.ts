// The Word and spreadsheet readers take time and memory by the nodes they parse, not by bytes: a part
// of one-letter paragraphs or empty ones, small enough for the archive limits, is millions of elements
// and minutes of the page's only thread, and so is one element of millions of attributes, or a text of
// millions of references. Before a reader is given an archive, its XML parts are counted here, each
// element, each "=" (every attribute has one) and each "&" (every reference) one unit; a document's body or a sheet's rows past the element budget are cut after the last whole
// paragraph, table or row that fits (the readers keep only the beginning in any case), and a part that
// cannot be cut so (shared strings, styles) and holds more than the budget is refused unread.
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { archiveParts, measureArchive, type ArchivePart } from "./archiveBounds";
import { ARCHIVE_LIMITS, ArchiveTooLargeError, DocumentTooComplexError, ELEMENT_BUDGET, type ArchiveLimits } from "./attachmentLimits";

const LT = 0x3c;
const SLASH = 0x2f;
const BANG = 0x21;
const QUESTION = 0x3f;
const EQUALS = 0x3d;
const AMPERSAND = 0x26;

const opensElement = (next: number | undefined) => next !== SLASH && next !== BANG && next !== QUESTION;

/** The units a part weighs: each "<" not followed by "/", "!" or "?", each "=" and each "&". */
export function countElements(part: Uint8Array): number {
  let count = 0;
  for (let at = 0; at < part.length; at++) {
    const b = part[at];
    if ((b === LT && opensElement(part[at + 1])) || b === EQUALS || b === AMPERSAND) count++;
  }
  return count;
}

/**
 * The part unpacked only as far as its first `most` units: the bytes before the tag in which, or after
 * which, they are passed,
 * how many units they weigh, and whether that is the whole part. Refused past `limits`' part size.
 */
function partPrefix(part: ArchivePart, most: number, limits: ArchiveLimits): { prefix: Uint8Array; count: number; whole: boolean } {
  const chunks: Uint8Array[] = [];
  let count = 0;
  let length = 0;
  let stop = -1;
  // Where the last tag began: past the budget the part ends before it, within a tag or a text alike.
  let lastLt = 0;
  let pendingLt = false;
  part.unpack((chunk) => {
    for (let i = 0; i < chunk.length; i++) {
      const b = chunk[i];
      if (pendingLt && opensElement(b)) count++;
      pendingLt = false;
      if (b === LT) lastLt = length + i;
      if (count > most && (b === LT || b === EQUALS || b === AMPERSAND)) {
        stop = lastLt;
        chunks.push(chunk.slice(0, i));
        length += i;
        return false;
      }
      if (b === LT) {
        if (i + 1 === chunk.length) pendingLt = true;
        else if (opensElement(chunk[i + 1])) count++;
      } else if (b === EQUALS || b === AMPERSAND) count++;
    }
    chunks.push(chunk.slice());
    length += chunk.length;
    if (length > limits.entryBytes) throw new ArchiveTooLargeError(limits, length);
    return true;
  });
  const prefix = new Uint8Array(stop >= 0 ? stop : length);
  let at = 0;
  for (const chunk of chunks) {
    if (at >= prefix.length) break;
    prefix.set(chunk.subarray(0, prefix.length - at), at);
    at += chunk.length;
  }
  return { prefix, count: stop >= 0 ? most : count, whole: stop < 0 };
}

// The containers whose children may be dropped from the end: a document's body and its tables, a
// sheet's rows.
const CONTAINERS = new Set(["body", "tbl", "sheetData"]);

const localName = (qname: string) => qname.slice(qname.indexOf(":") + 1);

// Where a tag that starts at `at` ends (the index of its ">"), past quoted attribute values.
function tagEnd(xml: string, at: number): number {
  let quote = "";
  for (let i = at + 1; i < xml.length; i++) {
    const c = xml[i];
    if (quote) {
      if (c === quote) quote = "";
    } else if (c === '"' || c === "'") quote = c;
    else if (c === ">") return i;
  }
  return -1;
}

/**
 * The part as far as its first `budget` units go, cut after the last whole child of the innermost
 * container (a paragraph, a table row, a sheet's row) that fits, and everything around it closed;
 * unchanged when it holds no more; null when it holds more and has no such container, or cannot be read.
 * `whole` is false for the beginning of a longer part, which is cut where that beginning ends.
 */
export function cutPart(xml: string, budget: number, whole = true): string | null {
  const open: string[] = [];
  // The open containers: how many elements are open with it, and where its last child that fitted ended.
  const containers: { depth: number; goodEnd: number }[] = [];
  let elements = 0;
  // The units of "=" and "&", as countElements weighs them, up to `weighed`.
  let weighed = 0;
  let marks = 0;
  const weigh = (to: number) => {
    for (; weighed < to; weighed++) {
      const c = xml.charCodeAt(weighed);
      if (c === EQUALS || c === AMPERSAND) marks++;
    }
    return elements + marks;
  };
  // A child of the innermost container has ended at `end`: past the budget the part ends before it.
  const closedAt = (top: { depth: number; goodEnd: number }) =>
    xml.slice(0, top.goodEnd + 1) +
    open
      .slice(0, top.depth)
      .reverse()
      .map((name) => `</${name}>`)
      .join("");
  const childEnded = (end: number): string | null => {
    const top = containers[containers.length - 1];
    if (!top || open.length !== top.depth) return null;
    if (weigh(end + 1) > budget) return closedAt(top);
    top.goodEnd = end;
    return null;
  };
  for (let at = xml.indexOf("<"); at >= 0; at = xml.indexOf("<", at + 1)) {
    if (xml.startsWith("<!--", at) || xml.startsWith("<![CDATA[", at)) {
      const close = xml.indexOf(xml[at + 2] === "-" ? "-->" : "]]>", at);
      if (close < 0) return null;
      at = close;
      continue;
    }
    const end = xml[at + 1] === "?" ? xml.indexOf("?>", at) + 1 : tagEnd(xml, at);
    if (end <= 0) return null;
    if (xml[at + 1] === "?" || xml[at + 1] === "!") {
      at = end;
      continue;
    }
    if (xml[at + 1] === "/") {
      open.pop();
      if (containers.length && open.length < containers[containers.length - 1].depth) containers.pop();
    } else {
      elements++;
      const name = /^<([^\s/>]+)/.exec(xml.slice(at, Math.min(end + 1, at + 256)))?.[1] ?? "";
      if (xml[end - 1] !== "/") {
        open.push(name);
        if (CONTAINERS.has(localName(name))) containers.push({ depth: open.length, goodEnd: end });
        at = end;
        continue;
      }
    }
    const cut = childEnded(end);
    if (cut !== null) return cut;
    at = end;
  }
  if (whole) return weigh(xml.length) <= budget ? xml : null;
  const top = containers[containers.length - 1];
  return top ? closedAt(top) : null;
}

// Names the readers take as XML wherever in the name they stand: the spreadsheet reader matches its
// parts' names without their ends (sheet1.xml.bin is a sheet) and reads drawings' .vml.
const XML_NAME = /\.(?:xml|rels|vml)/i;
// The relationships the Word reader follows to parts it parses, whatever their names.
const PARSED_RELATIONSHIP = /\/(?:officeDocument|styles|numbering|comments|footnotes|endnotes)$/;
const RELATIONSHIP = /<(?:[\w.-]+:)?Relationship\b[^>]*>/g;
const ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

const attribute = (tag: string, name: string) => {
  const value = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec(tag);
  if (!value) return null;
  return (value[1] ?? value[2]).replace(/&(#x[0-9a-f]+|#\d+|\w+);/gi, (whole, ref: string) => {
    if (ref[0] !== "#") return Object.hasOwn(ENTITIES, ref) ? ENTITIES[ref] : whole;
    const code = /^#x/i.test(ref) ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
    return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
};

/**
 * The names of the parts the readers parse as XML: those named so, and those a relationship the Word
 * reader follows leads to, its target joined to the relationships' folder as that reader joins it.
 */
function partsReadAsXml(parts: ArchivePart[]): Set<string> {
  const names = new Set(parts.filter((p) => XML_NAME.test(p.name)).map((p) => p.name));
  for (const part of parts) {
    if (!/\.rels$/i.test(part.name)) continue;
    const chunks: string[] = [];
    const decoder = new TextDecoder();
    part.unpack((chunk) => (chunks.push(decoder.decode(chunk, { stream: true })), true));
    const folder = part.name.replace(/(?:^|\/)_rels\/[^/]*$/, "");
    for (const [tag] of chunks.join("").matchAll(RELATIONSHIP)) {
      const type = attribute(tag, "Type");
      const target = attribute(tag, "Target");
      if (!type || !target || !PARSED_RELATIONSHIP.test(type)) continue;
      const joined = target.startsWith("/") ? target : [folder, target].filter(Boolean).join("/");
      names.add(joined.replace(/^\//, ""));
    }
  }
  return names;
}

/**
 * The archive as the readers may be given it: unchanged when its XML parts hold no more than `budget`
 * elements together; else with its document bodies and sheets cut to what the budget leaves, and
 * `cut` set. Parts are unpacked only as far as the budget reaches; what is given whole is measured
 * against `limits` first (measureArchive). Throws ArchiveTooLargeError past the limits and
 * DocumentTooComplexError when a part past what the budget leaves cannot be cut.
 */
export function boundedArchive(bytes: Uint8Array, limits: ArchiveLimits = ARCHIVE_LIMITS, budget = ELEMENT_BUDGET): { bytes: Uint8Array; cut: boolean } {
  // The sizes the parts declare, before any is unpacked.
  measureArchive(bytes, limits, () => false);
  // The smallest parts first, so that what is cut is the largest.
  const all = archiveParts(bytes);
  const parsed = partsReadAsXml(all);
  const xmlParts = all.filter((part) => parsed.has(part.name)).sort((a, b) => a.declared - b.declared);
  let left = budget;
  const replaced = new Map<string, Uint8Array<ArrayBuffer>>();
  for (const part of xmlParts) {
    const { prefix, count, whole } = partPrefix(part, Math.max(left, 0), limits);
    if (whole && count <= left) {
      left -= count;
      continue;
    }
    // A whole part may pass the budget in its last tag: it is cut as a longer one would be.
    const shortened = cutPart(strFromU8(prefix), Math.max(left, 0), whole);
    if (shortened === null) throw new DocumentTooComplexError(budget);
    const kept = strToU8(shortened) as Uint8Array<ArrayBuffer>;
    replaced.set(part.name, kept);
    // The cut counted no "<" in comments and CDATA, as countElements does: what is left never grows.
    left -= Math.min(Math.max(left, 0), countElements(kept));
  }
  if (left < 0) throw new DocumentTooComplexError(budget);
  measureArchive(bytes, limits, (name) => !replaced.has(name));
  if (!replaced.size) return { bytes, cut: false };
  const out = unzipSync(bytes, { filter: (file) => !replaced.has(file.name) });
  for (const [name, data] of replaced) out[name] = data;
  return { bytes: zipSync(out, { level: 0 }), cut: true };
}
