// How much of the attached files goes out with a message, and how far their archives are unpacked to
// read it. The lazily loaded document readers cut to the same limits as the reading that loads them,
// so the limits stand apart from both.

export const MAX_ATTACHMENTS = 6;
export const FILE_TEXT_LIMIT = 12_000;
export const TOTAL_TEXT_LIMIT = 28_000;

/** How far a Word or spreadsheet file, a zip archive, may unpack before it is refused unread. */
export interface ArchiveLimits {
  /** The most one part may unpack to. */
  entryBytes: number;
  /** The most all parts together may unpack to. */
  totalBytes: number;
}

const MB = 1024 * 1024;

/**
 * The readers parse each part they read whole, so a part cannot be read only as far as the kept text
 * (FILE_TEXT_LIMIT characters, a few pages) needs: past these sizes the file is refused. A page of a
 * Word file is some 3,000 characters and tens of KB of XML (every run carries its formatting), so a
 * 32 MB part is a document of several hundred pages, or a sheet of some hundreds of thousands of
 * cells, while the parts of ordinary files are KB to a few MB. The readers hold about four times a
 * part while they parse it (256 MB of text raised the page by 936 MB), so one part costs at most some
 * 130 MB. The total, three parts' worth, leaves room for what sits beside the main part: styles,
 * shared strings, and pictures, which unpack to about their packed size.
 */
export const ARCHIVE_LIMITS: ArchiveLimits = { entryBytes: 32 * MB, totalBytes: 96 * MB };

/** A zip archive refused because its parts declare or unpack to more than the limits. */
export class ArchiveTooLargeError extends Error {
  /**
   * @param unpacked The bytes really unpacked before the refusal; 0 when the declared sizes sufficed.
   */
  constructor(
    readonly limits: ArchiveLimits,
    readonly unpacked: number,
  ) {
    super(`the archive unpacks to more than ${limits.entryBytes} bytes in one part or ${limits.totalBytes} in all`);
    this.name = "ArchiveTooLargeError";
  }
}

/**
 * The most elements the Word and spreadsheet readers are given to parse, all parts together, each
 * attribute and reference counted as one (partBounds.ts). They take
 * some 40 µs an element on a busy machine (well under a second for this many) and hold tens of MB; a
 * document's body and a sheet's rows past it are cut (partBounds.ts), and the text read from it is
 * marked as cut. A page of ordinary text is a few hundred elements, so the kept text is reached long
 * before the budget in all but documents of near-empty paragraphs or cells.
 */
export const ELEMENT_BUDGET = 15_000;

/** A Word file or sheet refused because a part that cannot be cut holds more elements than the budget. */
export class DocumentTooComplexError extends Error {
  constructor(readonly budget: number) {
    super(`the document's parts hold more than ${budget} elements that cannot be cut`);
    this.name = "DocumentTooComplexError";
  }
}

/** A PDF refused because a stream of it is packed in a way that cannot be measured before it is read. */
export class UnmeasuredStreamError extends Error {
  constructor() {
    super("a PDF stream is packed in a way that cannot be measured before it is read");
    this.name = "UnmeasuredStreamError";
  }
}
