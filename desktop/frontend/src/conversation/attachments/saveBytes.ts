// Saving what the assistant made (a generated image, a document export) where the user chooses: the
// native save dialog, then the bytes through the back end. The page never writes files itself.
import { writeLocalBytes } from "../../agent/toolDispatch";
import { saveDialog, type DialogFilter } from "../../shell/dialog";
import { getClientContext } from "../../service/clientContext";

// < > : " / \ | ? * and control characters.
const UNSAFE_NAME = /[<>:"/\\|?*\u0000-\u001F\u007F]/g;

/** A file name the desktop takes: each character no file system allows becomes "_". */
export function safeFileName(name: string): string {
  return name.replace(UNSAFE_NAME, "_");
}

/** The suggested path: the folder (its trailing separator dropped) and the name, with the folder's own separator. */
export function joinDownloadPath(folder: string | null | undefined, name: string): string {
  const dir = (folder ?? "").replace(/[\\/]+$/, "");
  if (!dir) return name;
  return `${dir}${dir.includes("\\") ? "\\" : "/"}${name}`;
}

export interface SaveDeps {
  downloadsFolder(): Promise<string | null>;
  chooseSavePath(options: { defaultPath: string; title: string; filters?: DialogFilter[] }): Promise<string | null>;
  writeBytes(path: string, bytes: Uint8Array): Promise<unknown>;
}

export const desktopSaveDeps: SaveDeps = {
  downloadsFolder: async () => {
    try {
      return (await getClientContext()).downloads_dir || null;
    } catch {
      return null;
    }
  },
  chooseSavePath: (options) => saveDialog(options),
  writeBytes: writeLocalBytes,
};

/**
 * The dialog over the Downloads folder, then the bytes fetched only once a path was chosen; false
 * when the user cancelled. Failures reject.
 */
export async function saveWithDialog(
  fileName: string,
  dialog: { title: string; filters?: DialogFilter[] },
  bytes: () => Promise<Uint8Array>,
  deps: SaveDeps = desktopSaveDeps,
): Promise<boolean> {
  const defaultPath = joinDownloadPath(await deps.downloadsFolder(), fileName);
  const path = await deps.chooseSavePath({ defaultPath, ...dialog });
  if (!path) return false;
  await deps.writeBytes(path, await bytes());
  return true;
}

/** A document export at an address: fetched without credentials; a failed answer fails with "download". */
export function saveUrlAs(url: string, fileName: string, deps: SaveDeps = desktopSaveDeps): Promise<boolean> {
  return saveWithDialog(
    fileName,
    { title: fileName },
    async () => {
      const response = await fetch(url, { credentials: "omit" });
      if (!response.ok) throw new Error("download");
      return new Uint8Array(await response.arrayBuffer());
    },
    deps,
  );
}

export function saveBytesAs(fileName: string, bytes: Uint8Array, deps: SaveDeps = desktopSaveDeps): Promise<boolean> {
  return saveWithDialog(fileName, { title: fileName }, async () => bytes, deps);
}
