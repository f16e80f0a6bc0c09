// The offers a travel payload shows and what the panel reads of them: flat offers as itineraries,
// the selected and bookable fare, the summary's bag counts, the include icons and the logos.
import { pictureAddress } from "../../service/pictureAddress";
import { serviceBaseUrl } from "../../service/serviceUrl";
import type { Baggage, Carrier, FareBrand, FlatOffer, Itinerary, Segment, TravelPayload } from "./travelTypes";

export const MAX_OFFERS = 25;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const list = <T>(v: unknown): T[] => (Array.isArray(v) ? (v.filter(isObject) as T[]) : []);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

/** A flat offer as an itinerary with one fare: its own. */
export function flatOfferItinerary(offer: FlatOffer, index: number): Itinerary {
  const id = text(offer.itineraryId) || text(offer.id) || `offer_${index}`;
  const brand: FareBrand = {
    id: text(offer.id) || id,
    name: text(offer.fareBrand) || "Standard",
    price: offer.price,
    currency: offer.currency,
    expiresAt: offer.expiresAt,
    conditions: offer.conditions,
    includes: [],
    emissionsKg: offer.emissionsKg,
    hold: offer.hold,
    owner: offer.owner,
  };
  return { ...offer, id, brands: [brand] } as Itinerary;
}

/** The offers shown: the first 25 itineraries, else the first 25 flat offers. */
export function offersOf(payload: TravelPayload | null | undefined): Itinerary[] {
  const itineraries = list<Partial<Itinerary>>(payload?.itineraries);
  if (itineraries.length) {
    return itineraries.slice(0, MAX_OFFERS).map((it, i) => ({ ...it, id: text(it.id) || `offer_${i}`, brands: list<FareBrand>(it.brands) }));
  }
  return list<FlatOffer>(payload?.offers)
    .slice(0, MAX_OFFERS)
    .map((o, i) => flatOfferItinerary(o, i));
}

/** Which search a payload answers: a new one clears the selected offer. */
export function searchKey(payload: TravelPayload | null | undefined): string {
  return `${text(payload?.travel_id)}|${text(payload?.offerRequestId)}`;
}

export const isBookableId = (id: unknown): id is string => typeof id === "string" && id.startsWith("off_");

/** The fare selected when an offer opens: the first bookable one, else the first. */
export function initialBrandIndex(brands: FareBrand[]): number {
  const bookable = brands.findIndex((b) => isBookableId(b.id));
  return bookable >= 0 ? bookable : 0;
}

export function airlineLabel(itin: Pick<Itinerary, "airline" | "owner" | "carriers">, fallback: string): string {
  const carriers = Array.isArray(itin.carriers) ? itin.carriers.filter((c) => typeof c === "string" && c) : [];
  return text(itin.airline) || text(itin.owner?.name) || (carriers.length ? carriers.join(", ") : "") || fallback;
}

export type Verdict = "buy_now" | "wait" | "unknown";
export const verdictOf = (v: unknown): Verdict => (v === "buy_now" || v === "wait" ? v : "unknown");

export type SortKind = "expensive" | "balanced" | "fastest" | "cheapest";
export const sortOf = (v: unknown): SortKind => (v === "expensive" || v === "balanced" || v === "fastest" ? v : "cheapest");

/** Every em or en dash becomes a sentence end, and a doubled full stop one. */
export function cleanBlurb(blurb: string): string {
  return blurb.replace(/\s*[—–]\s*/g, ". ").replace(/\.\s+\./g, ".");
}

export type IncludeIcon =
  "carry" | "no-checked" | "checked" | "no-refund" | "refund" | "no-change" | "change" | "wifi" | "power" | "seat" | "cabin" | "default";

const INCLUDE_RULES: [IncludeIcon, string[]][] = [
  ["carry", ["carry"]],
  ["no-checked", ["no checked"]],
  ["checked", ["checked"]],
  ["no-refund", ["non-refund", "non refund"]],
  ["refund", ["refund"]],
  ["no-change", ["non-change", "non change"]],
  ["change", ["change"]],
  ["wifi", ["wi-fi", "wifi"]],
  ["power", ["power"]],
  ["seat", ["legroom", "seat"]],
  ["cabin", ["economy", "business", "first", "premium"]],
];

export function includeIcon(include: string): IncludeIcon {
  const lower = include.toLowerCase();
  return INCLUDE_RULES.find(([, words]) => words.some((w) => lower.includes(w)))?.[0] ?? "default";
}

export interface BagCounts {
  /** null: nothing says. */
  carry: number | null;
  checked: number | null;
}

const firstNumber = (s: string): number | null => {
  const m = /\d+/.exec(s);
  return m ? Number(m[0]) : null;
};

/** Carry-on and checked bags of a fare: from its baggages, else from the first include that speaks of them. */
export function bagCounts(baggages: Baggage[] | undefined, includes: string[] | undefined): BagCounts {
  let carry: number | null = null;
  let checked: number | null = null;
  for (const b of list<Baggage>(baggages)) {
    const type = text(b.type).toLowerCase();
    const q = typeof b.quantity === "number" && Number.isFinite(b.quantity) ? b.quantity : 0;
    if (type.includes("carry")) carry = (carry ?? 0) + q;
    else if (type.includes("checked")) checked = (checked ?? 0) + q;
  }
  const texts = (Array.isArray(includes) ? includes : []).filter((s): s is string => typeof s === "string").map((s) => s.toLowerCase());
  if (carry === null) {
    const said = texts.find((s) => s.includes("carry"));
    if (said !== undefined) carry = firstNumber(said) ?? (/\bno\b|check airline/.test(said) ? 0 : 1);
  }
  if (checked === null) {
    const said = texts.find((s) => s.includes("checked"));
    if (said !== undefined) checked = said.includes("no checked") ? 0 : (firstNumber(said) ?? 1);
  }
  return { carry, checked };
}

/** A brand's name as its card heads it: the name, else the cabin, else "Fare", underscores as spaces, in capitals. */
export function brandTitle(brand: FareBrand, fallback: string): string {
  return (text(brand.name) || text(brand.cabinClass) || fallback).replace(/_/g, " ").toUpperCase();
}

export function segmentsOf(itin: Itinerary): Segment[] {
  return list<{ segments?: Segment[] }>(itin.slices).flatMap((s) => list<Segment>(s.segments));
}

/** Who sells the fare: the brand's owner, the offer's, else one made from the airline or the first marketing carrier. */
export function sellerOf(itin: Itinerary, brand: FareBrand | undefined, fallback: string): Carrier {
  if (brand?.owner && (brand.owner.name || brand.owner.iata)) return brand.owner;
  if (itin.owner && (itin.owner.name || itin.owner.iata)) return itin.owner;
  const first = segmentsOf(itin)[0]?.marketingCarrier;
  if (text(itin.airline)) return { name: itin.airline, iata: itin.carriers?.[0], logoUrl: itin.logoUrl };
  if (first && (first.name || first.iata)) return first;
  return { name: fallback };
}

/** Carriers that operate segments on the seller's behalf, each once. */
export function partialOperators(itin: Itinerary, sellerName: string): Carrier[] {
  const seen = new Set<string>();
  const out: Carrier[] = [];
  for (const s of segmentsOf(itin)) {
    const op = s.operatingCarrier;
    const name = text(op?.name);
    if (!s.operatedByOther || !name || name === sellerName || seen.has(name)) continue;
    seen.add(name);
    out.push(op!);
  }
  return out;
}

const IATA = /^[A-Z0-9]{2,3}$/;

/** The logo addresses to try, in order and without repeats; the initials follow when all fail. */
export function logoCandidates(logoUrl: string | undefined, ownerLogoUrl: string | undefined, code: string | undefined): string[] {
  const base = serviceBaseUrl();
  const light = (u: string | undefined) => pictureAddress(u?.replace(/for-dark-background/g, "for-light-background"), base);
  const out = [light(logoUrl), light(ownerLogoUrl)];
  const iata = (code ?? "").toUpperCase().slice(0, 3);
  if (IATA.test(iata)) {
    out.push(`https://assets.duffel.com/img/airlines/for-light-background/full-color-logo/${iata}.svg`);
    out.push(`https://pics.avs.io/64/64/${iata}.png`);
  }
  return out.filter((u, i) => u && out.indexOf(u) === i);
}

export function initials(code: string | undefined, label: string | undefined): string {
  return (code || label || "").slice(0, 2).toUpperCase();
}
