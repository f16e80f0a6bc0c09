// Pictures that an answer names (an airline's logo, a place's photo) load only from https addresses or
// from the service's own paths: any other scheme (file:, data:, a plain-http port on this computer) would
// let an answer make the page read or request what the user never asked for.

/** The address to load, or "" when the picture is not to be shown. `base` is the service's base address. */
export function pictureAddress(raw: string | undefined, base: string): string {
  const text = (raw ?? "").trim();
  if (!text) return "";
  const service = base.replace(/\/+$/, "");
  if (service && text.startsWith(`${service}/`)) return text;
  if (/^[a-z][a-z0-9+.-]*:/i.test(text)) {
    try {
      return new URL(text).protocol === "https:" ? text : "";
    } catch {
      return "";
    }
  }
  // A path of the service's; an address without a scheme ("//host/x") names another host.
  if (text.startsWith("//") || text.startsWith("\\") || !service) return "";
  return `${service}/${text.replace(/^\/+/, "")}`;
}

/** Whether an absolute address may be shown as a picture as it is: https, or on the service itself. */
export function isPictureAddress(raw: string | undefined | null, base: string): raw is string {
  return typeof raw === "string" && /^[a-z][a-z0-9+.-]*:/i.test(raw.trim()) && pictureAddress(raw, base) === raw.trim();
}
