// The desktop's native open and save dialogs.
import { invoke } from "./bridge";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
  filters?: DialogFilter[];
}

/** The chosen path (a list when `multiple`), or null when the user cancelled; a failure rejects with the shell's text. */
export function openDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(options?: OpenDialogOptions): Promise<string | null>;
export async function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  const answer = await invoke<unknown>("shell:dialog.open", {
    title: options.title ?? null,
    multiple: options.multiple === true,
    directory: options.directory === true,
    filters: options.filters ?? [],
  });
  if (answer === null || answer === undefined) return null;
  if (options.multiple) return Array.isArray(answer) ? answer.map(String) : [String(answer)];
  return Array.isArray(answer) ? (answer.length ? String(answer[0]) : null) : String(answer);
}

export interface SaveDialogOptions {
  defaultPath?: string;
  title?: string;
  filters?: DialogFilter[];
}

/** The chosen path, or null when the user cancelled; a failure rejects with the shell's text. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  const answer = await invoke<unknown>("shell:dialog.save", {
    defaultPath: options.defaultPath ?? null,
    title: options.title ?? null,
    filters: options.filters ?? [],
  });
  return typeof answer === "string" && answer !== "" ? answer : null;
}
