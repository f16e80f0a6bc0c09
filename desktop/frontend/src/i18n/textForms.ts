// Small rules shared by the text functions of both tables.
import type { TextArg } from "./types";

/** An optional argument counts only when it is given and not blank. */
export function present(value: TextArg | null | undefined): boolean {
  return value !== undefined && value !== null && String(value).trim() !== "";
}

/** The plural ending: added unless the count is exactly 1 (0 takes the plural). */
export function plural(count: TextArg): string {
  return Number(count) === 1 ? "" : "s";
}

export function isZero(value: TextArg): boolean {
  return present(value) && Number(value) === 0;
}

/** "there" is the greeting name used while no user name is known. */
export function isNamed(name: TextArg | null | undefined): boolean {
  return present(name) && String(name) !== "there";
}

export function textOfCode(table: Record<string, string>, code: string): string {
  return Object.prototype.hasOwnProperty.call(table, code) ? table[code] : "";
}
