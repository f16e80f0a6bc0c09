/** A toast reads as a short notice: no closing full stop, but a trailing ellipsis stays. */
export function trimToastMessage(message: string): string {
  const text = String(message ?? "").trim();
  if (text.endsWith("...") || text.endsWith("…")) return text;
  return text.replace(/\.$/, "").trimEnd();
}
