// The icons that lead the release-note rows, in turn. Their drawings travel with the page (24 × 24
// view box, filled or stroked as named), so the prompt never fetches an icon set.
export interface NoteIcon {
  name: string;
  /** "fill" draws the path filled, "stroke" as 1.5 px lines. */
  paint: "fill" | "stroke";
  d: string;
}

export const RELEASE_NOTE_ICONS: readonly NoteIcon[] = [
  {
    name: "eva:checkmark-fill",
    paint: "fill",
    d: "M9.86 18a1 1 0 0 1-.73-.32l-4.86-5.17a1 1 0 1 1 1.46-1.37l4.12 4.39 8.41-9.2a1 1 0 1 1 1.48 1.34l-9.14 10a1 1 0 0 1-.73.33Z",
  },
  {
    name: "solar:magic-stick-3-linear",
    paint: "stroke",
    d: "M4 20 14.5 9.5M13 5.5l.6-1.8.6 1.8 1.8.6-1.8.6-.6 1.8-.6-1.8-1.8-.6ZM18.5 10l.4-1.2.4 1.2 1.2.4-1.2.4-.4 1.2-.4-1.2-1.2-.4Z",
  },
  { name: "solar:bolt-linear", paint: "stroke", d: "M13.5 2.5 5 13.5h6l-1 8 8.5-11h-6l1-8Z" },
  {
    name: "solar:shield-check-linear",
    paint: "stroke",
    d: "M12 2.75 4.75 5.5v5.6c0 4.4 3 8.2 7.25 9.65 4.25-1.45 7.25-5.25 7.25-9.65V5.5L12 2.75ZM9 12l2.2 2.2L15.5 10",
  },
  { name: "solar:widget-2-linear", paint: "stroke", d: "M3.75 3.75h6.5v6.5h-6.5ZM13.75 3.75h6.5v6.5h-6.5ZM3.75 13.75h6.5v6.5h-6.5ZM13.75 13.75h6.5v6.5h-6.5Z" },
  {
    name: "solar:refresh-linear",
    paint: "stroke",
    d: "M19.5 12a7.5 7.5 0 0 1-13.3 4.75M4.5 12a7.5 7.5 0 0 1 13.3-4.75M17.8 3.5v3.75h-3.75M6.2 20.5v-3.75h3.75",
  },
];

/** The icon of the row at `index`: the six in turn. */
export const noteIconAt = (index: number): NoteIcon => RELEASE_NOTE_ICONS[index % RELEASE_NOTE_ICONS.length];
