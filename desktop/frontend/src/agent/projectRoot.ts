// Whether a path lies in the chat's workspace, read as text: separators of either kind, no climbing
// out with "..", and case folded only where the file system folds it.

export function isInsideProjectRoot(root: string | null | undefined, path: unknown, foldCase = false): boolean {
  const norm = (s: string) => {
    const p = s
      .trim()
      .replace(/[\\/]+/g, "/")
      .replace(/\/$/, "");
    return foldCase ? p.toLowerCase() : p;
  };
  if (!root || typeof path !== "string") return false;
  const r = norm(root);
  const p = norm(path);
  if (!r || !p) return false;
  if (p.split("/").includes("..")) return false;
  return p === r || p.startsWith(`${r}/`);
}
