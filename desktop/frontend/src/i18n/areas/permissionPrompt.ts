// The permission prompt's own words that the shared string tables have no key for, in both languages.
import type { ActivityLocale } from "./activity";

export interface PermissionTexts {
  /** The face's note of what it left out: lines not shown and characters cut. */
  faceCut(lines: number, chars: number): string;
  /** A file's path that leads through a link elsewhere: the file that would be written. */
  leadsTo(path: string): string;
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const PERMISSION_TEXTS: Readonly<Record<ActivityLocale, PermissionTexts>> = {
  en: {
    faceCut: (lines, chars) =>
      `… ${[lines > 0 ? count(lines, "more line", "more lines") : "", chars > 0 ? count(chars, "more character", "more characters") : ""].filter(Boolean).join(", ")}`,
    leadsTo: (path) => `The path leads through a link to ${path}.`,
  },
  es: {
    faceCut: (lines, chars) =>
      `… ${[lines > 0 ? count(lines, "línea más", "líneas más") : "", chars > 0 ? count(chars, "carácter más", "caracteres más") : ""].filter(Boolean).join(", ")}`,
    leadsTo: (path) => `La ruta lleva, a través de un enlace, a ${path}.`,
  },
};
