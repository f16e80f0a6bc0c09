// The money, time, duration and date forms of the trip panel and the booking form.

const MISSING = "—";

let currencies: Set<string> | null | undefined;

/** Whether Intl lists the code; a runtime without the list leaves the check to Intl's own refusal. */
function knownCurrency(code: string): boolean {
  if (currencies === undefined) {
    const supported = (Intl as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf;
    try {
      currencies = typeof supported === "function" ? new Set(supported("currency")) : null;
    } catch {
      currencies = null;
    }
  }
  return currencies === null || currencies.has(code);
}

/**
 * English (United States) currency form with the code shown and exactly two decimals; the code USD
 * in front becomes US$. A missing or non-finite amount is a dash; a code Intl does not know is
 * written before the amount.
 */
export function formatMoney(amount: unknown, currency: unknown = "USD"): string {
  const n = typeof amount === "string" && amount.trim() !== "" ? Number(amount) : amount;
  if (typeof n !== "number" || !Number.isFinite(n)) return MISSING;
  const code = (typeof currency === "string" && currency.trim() ? currency.trim() : "USD").toUpperCase();
  // Intl formats any well-formed three-letter code, known or not, with grouping ("XYZ 1,234.50").
  if (!knownCurrency(code)) return `${code} ${n.toFixed(2)}`;
  try {
    const text = new Intl.NumberFormat("en-US", {
      style: "currency",
      currency: code,
      currencyDisplay: "code",
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    }).format(n);
    return text.replace(/^USD\s/, "US$").replace(/^-USD\s/, "-US$");
  } catch {
    return `${code} ${n.toFixed(2)}`;
  }
}

/** English reads the 12-hour clock ("12:05 AM"), Spanish the 24-hour one ("0:05"). */
function clockIn(hour: number, minute: number, locale: string): string {
  const mm = String(minute).padStart(2, "0");
  if (locale === "es") return `${hour}:${mm}`;
  const h = hour % 12 === 0 ? 12 : hour % 12;
  return `${h}:${mm} ${hour < 12 ? "AM" : "PM"}`;
}

/** The clock time written in the text after its "T", as it stands (the departure airport's own time), in the interface language. */
export function formatClock(text: unknown, locale = "en"): string {
  if (typeof text !== "string" || !text) return MISSING;
  const m = /T(\d{2}):(\d{2})/.exec(text);
  if (m) {
    const hour = Number(m[1]);
    const minute = Number(m[2]);
    if (hour < 24 && minute < 60) return clockIn(hour, minute, locale);
  }
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? MISSING : clockIn(at.getHours(), at.getMinutes(), locale);
}

/** "PT2H5M" → "2h 5m"; only the parts present; anything else as it came. */
export function formatDuration(text: unknown): string {
  if (typeof text !== "string" || !text) return "";
  const m = /^P(?:\d+D)?T?(?:(\d+)H)?(?:(\d+)M)?/.exec(text);
  if (!m || (m[1] === undefined && m[2] === undefined)) return text;
  const days = /^P(\d+)D/.exec(text);
  const hours = (m[1] ? Number(m[1]) : 0) + (days ? Number(days[1]) * 24 : 0);
  const parts = [m[1] !== undefined || days ? `${hours}h` : "", m[2] !== undefined ? `${Number(m[2])}m` : ""].filter(Boolean);
  return parts.join(" ");
}

/** The local form with short weekday and month, day, year, hour and minutes. */
export function formatDateTime(text: unknown, locale = "en"): string {
  if (typeof text !== "string" || !text) return MISSING;
  const at = new Date(text);
  if (Number.isNaN(at.getTime())) return text;
  return at.toLocaleString(locale === "es" ? "es-ES" : "en-US", {
    weekday: "short",
    month: "short",
    day: "numeric",
    year: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}

/** A date of the itinerary shown without time-zone change: "2025-05-03" or the date of "2025-05-03T…". */
export function formatDay(text: unknown, locale = "en"): string {
  if (typeof text !== "string") return "";
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!m) return text;
  const at = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])));
  return at.toLocaleDateString(locale === "es" ? "es-ES" : "en-US", { weekday: "short", month: "short", day: "numeric", timeZone: "UTC" });
}
