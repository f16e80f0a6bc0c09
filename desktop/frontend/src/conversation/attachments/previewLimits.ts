// How much of an attached file the side stage draws: enough to recognise it, never so much that a
// large or crafted file holds the page up.

/** The most of a sheet, a CSV or a text file the side stage draws; the rest is named, not shown. */
export const PREVIEW_ROWS = 500;
export const PREVIEW_COLUMNS = 50;
export const PREVIEW_TEXT_CHARS = 200_000;
export const PREVIEW_PDF_PAGES = 20;

export interface PreviewGrid {
  rows: string[][];
  /** Rows or columns past the limits were left out. */
  cut: boolean;
}

/** The first rows and columns of a grid, and whether anything was left out. */
export function cutGrid(rows: string[][], maxRows = PREVIEW_ROWS, maxColumns = PREVIEW_COLUMNS): PreviewGrid {
  let cut = rows.length > maxRows;
  const kept = rows.slice(0, maxRows).map((cells) => {
    if (cells.length <= maxColumns) return cells;
    cut = true;
    return cells.slice(0, maxColumns);
  });
  return { rows: kept, cut };
}
