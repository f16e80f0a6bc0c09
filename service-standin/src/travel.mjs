// The travel service's search and booking paths: offers that expire, change price once, may be held, need
// identity documents, offer extra bags, and are paid from the agency balance or by card (a fake client key
// and a fake card frame of another origin). Amounts are kept in cents. A search's flights are dated from
// the day it runs and each offer is priced until a time of its own, after which booking it is refused as
// the service refuses it; the search card and the booking offer are made from the same flights, so the
// details agree with the card.
import crypto from "node:crypto";

const CLIENT_KEY = "ck_standin_fake_client_key";
const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;
/** How long after a search its offers are priced. */
export const OFFER_TTL_MS = 30 * MINUTE;
/** The flights of a search leave this many days after it, and come back a week later. */
const DEPART_IN_DAYS = 21;
const STAY_DAYS = 7;

const MEX = { iata: "MEX", name: "Benito Juárez International", cityName: "Mexico City" };
const CUN = { iata: "CUN", name: "Cancún International", cityName: "Cancún" };

const brand = (id, name, cents, extra = {}) => ({ id, name, cabinClass: "economy", cents, currency: "USD", ...extra });

/**
 * The flights the stand-in finds, Mexico City to Cancún and back: carrier, flights (number, local departure
 * time, minutes in the air), aircraft, and the fares, the first bookable one shown as the itinerary's price.
 */
const FLIGHTS = [
  {
    id: "itin_standin_1",
    carrier: { name: "Zed Air", iata: "ZA" },
    out: ["ZA 411", "00:05", 125],
    back: ["ZA 416", "18:30", 125],
    aircraft: "Airbus A320",
    brands: [
      brand("fare_zed_light", "light", 17000, { includes: ["No checked bags", "Carry-on bag included"], conditions: { change: { allowed: false }, refund: { allowed: false } } }),
      brand("off_standin_balance_0001", "basic", 18940, {
        includes: ["1 carry-on bag", "1 checked bag", "Changes allowed"],
        conditions: { change: { allowed: true }, refund: { allowed: false } },
        hold: { hours: 0.4 },
        emissionsKg: 212.4,
      }),
      brand("off_standin_docs_000003", "premium_flex", 31010, {
        includes: ["1 carry-on bag", "2 checked bags", "Refundable", "Wifi", "Extra legroom"],
        conditions: { change: { allowed: true }, refund: { allowed: true } },
        emissionsKg: 230,
      }),
    ],
  },
  {
    id: "itin_standin_2",
    carrier: { name: "Corvantis Wings", iata: "CW" },
    out: ["CW 212", "13:40", 135],
    back: ["CW 217", "19:10", 135],
    aircraft: "Boeing 737-800",
    brands: [
      brand("off_standin_card_000002", "classic", 24500, {
        includes: ["1 carry-on bag", "1 checked bag"],
        conditions: { change: { allowed: false }, refund: { allowed: true } },
        emissionsKg: 198,
      }),
    ],
  },
  {
    id: "itin_standin_3",
    carrier: { name: "Gone Airways", iata: "GA" },
    out: ["GA 413", "06:15", 125],
    back: ["GA 418", "07:00", 125],
    aircraft: "Airbus A319",
    brands: [brand("off_standin_gone_000004", "saver", 21000, { includes: ["No checked bags"], conditions: { change: { allowed: null }, refund: { allowed: null } } })],
  },
];

/**
 * The stand-in's bookable offers by id: `cents` the price; `changesTo` the price after the first prepare;
 * `mode` how it is paid; `ttlMs` how long after the search it is priced (the gone offer had expired when
 * it was found).
 */
export const TRAVEL_OFFERS = {
  off_standin_balance_0001: { cents: 18940, changesTo: 19925, mode: "balance", hold: { requiresInstantPayment: false, hours: 0.4 } },
  off_standin_card_000002: { cents: 24500, mode: "card", hold: { requiresInstantPayment: true, hours: null } },
  off_standin_docs_000003: { cents: 31010, mode: "balance", documents: true, hold: null },
  // Not the cheapest: a first booking of the cheapest offer goes through; the expired view is one below.
  off_standin_gone_000004: { cents: 21000, mode: "balance", ttlMs: -MINUTE },
};

const flightOf = (offerId) => FLIGHTS.find((f) => f.brands.some((b) => b.id === offerId));
const pad = (n) => String(n).padStart(2, "0");
const day = (ms) => new Date(ms).toISOString().slice(0, 10);
/** A local time "YYYY-MM-DDTHH:MM:SS" of `date` at "HH:MM", `minutes` later. */
function at(date, clock, minutes = 0) {
  const [h, m] = clock.split(":").map(Number);
  const t = new Date(`${date}T00:00:00Z`).getTime() + (h * 60 + m + minutes) * MINUTE;
  const d = new Date(t);
  return `${day(t)}T${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:00`;
}
const isoDuration = (minutes) => `PT${Math.floor(minutes / 60)}H${minutes % 60 ? `${minutes % 60}M` : ""}`;

function slicesOf(flight, dates, fareBrand) {
  const leg = (id, [number, clock, minutes], date, from, to) => {
    const duration = isoDuration(minutes);
    return {
      id: `sli_${id}`,
      fareBrand,
      duration,
      segments: [
        {
          id: `seg_${id}`,
          departingAt: at(date, clock),
          arrivingAt: at(date, clock, minutes),
          origin: from,
          destination: to,
          duration,
          marketingCarrier: flight.carrier,
          operatingCarrier: flight.carrier,
          flightNumber: number,
          aircraft: flight.aircraft,
          cabin: "economy",
          baggages: [{ type: "carry_on", quantity: 1 }],
        },
      ],
    };
  };
  const n = flight.id.slice(-1);
  return [leg(`${n}_out`, flight.out, dates.depart, MEX, CUN), leg(`${n}_ret`, flight.back, dates.back, CUN, MEX)];
}

const BAGS = [
  { id: "ase_bag_checked_1", cents: 3500, metadata: { type: "checked" } },
  { id: "ase_bag_checked_2", cents: 10, metadata: { type: "checked" }, passengerIds: ["pas_standin_1"] },
];

const fromCents = (cents) => Number((cents / 100).toFixed(2));
const toCents = (amount) => (typeof amount === "number" && Number.isFinite(amount) ? Math.round(amount * 100) : null);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

class TravelError extends Error {
  constructor(status, detail) {
    super(typeof detail === "string" ? detail : detail.message);
    this.status = status;
    this.detail = detail;
  }
}

export class TravelDesk {
  constructor({ now = () => Date.now() } = {}) {
    /** The clock the offers' dates and expiries are read from; tests move it. */
    this.now = now;
    /** When the last search ran: its offers are dated and priced from then (the desk's start before any). */
    this.searchedAt = now();
    this.searches = 0;
    /** offer id -> cents now (a price that changed stays changed). */
    this.prices = new Map();
    /** Every order placed: {user, key, order, body}. */
    this.orders = [];
    /** Every prepare body: {user, offerId, body}. */
    this.prepares = [];
    /** Every payment-session body. */
    this.sessions = [];
  }

  dates() {
    const depart = day(this.searchedAt + DEPART_IN_DAYS * DAY);
    return { depart, back: day(this.searchedAt + (DEPART_IN_DAYS + STAY_DAYS) * DAY) };
  }

  expiryOf(id) {
    return this.searchedAt + (TRAVEL_OFFERS[id]?.ttlMs ?? OFFER_TTL_MS);
  }

  /** An offer the service still prices: unknown is 404, one past its expiry 410 as the service answers. */
  offer(id) {
    const known = TRAVEL_OFFERS[id];
    if (!known) throw new TravelError(404, "Offer not found");
    if (this.now() >= this.expiryOf(id)) throw new TravelError(410, { error: "offer_expired", message: "This offer has expired" });
    return known;
  }

  priceOf(id) {
    return this.prices.get(id) ?? this.offer(id).cents;
  }

  /** The travel_end payload of a search run now: its flights dated from today, cheapest first. */
  search() {
    this.searchedAt = this.now();
    this.searches += 1;
    const dates = this.dates();
    const itineraries = FLIGHTS.map((f) => {
      const shown = f.brands.find((b) => b.id.startsWith("off_")) ?? f.brands[0];
      const slices = slicesOf(f, dates, shown.name);
      const [first] = slices[0].segments;
      return {
        id: f.id,
        airline: f.carrier.name,
        carriers: [f.carrier.iata],
        owner: f.carrier,
        stops: 0,
        duration: first.duration,
        durationMinutes: f.out[2],
        departAt: first.departingAt,
        arriveAt: first.arrivingAt,
        price: fromCents(shown.cents),
        currency: "USD",
        slices,
        brands: f.brands.map(({ cents, ...b }) => ({ ...b, price: fromCents(cents), ...(b.id.startsWith("off_") ? { expiresAt: new Date(this.expiryOf(b.id)).toISOString() } : {}) })),
      };
    }).sort((a, b) => a.price - b.price);
    const prices = itineraries.map((i) => i.price);
    return {
      type: "travel_end",
      title: "Mexico City → Cancún",
      origin: "MEX",
      destination: "CUN",
      depart: dates.depart,
      return: dates.back,
      adults: 1,
      travel_id: `trv_standin_${this.searches}`,
      offerRequestId: `orq_standin_${this.searches}`,
      verdict: "buy_now",
      currency: "USD",
      current: prices[0],
      currentEstimated: false,
      min: prices[0],
      median: prices[Math.floor(prices.length / 2)],
      sort: "cheapest",
      destinationCity: "Cancún",
      destinationBlurb: "White sand and turquoise water — the reefs of the Caribbean — and Mayan ruins a short drive away.",
      itineraries,
    };
  }

  bookingOffer(id) {
    const known = this.offer(id);
    const flight = flightOf(id);
    const fare = flight.brands.find((b) => b.id === id);
    return {
      id,
      passengerSlots: [{ id: "pas_standin_1" }],
      price: fromCents(this.priceOf(id)),
      currency: "USD",
      airline: flight.carrier.name,
      routeOrigin: "MEX",
      routeDestination: "CUN",
      expiresAt: new Date(this.expiryOf(id)).toISOString(),
      slices: slicesOf(flight, this.dates(), fare.name),
      includedBaggage: 1,
      passengerIdentityDocumentsRequired: known.documents === true,
      availableServices: {
        baggage: BAGS.map((b) => ({ id: b.id, totalAmount: fromCents(b.cents), currency: "USD", metadata: b.metadata, ...(b.passengerIds ? { passengerIds: b.passengerIds } : {}) })),
        hasSeats: false,
      },
      hold: known.hold ?? null,
      paymentMode: known.mode,
    };
  }

  servicesCents(services) {
    let cents = 0;
    for (const s of Array.isArray(services) ? services : []) {
      const bag = BAGS.find((b) => b.id === s?.id);
      if (!bag) throw new TravelError(422, `Unknown service ${String(s?.id)}`);
      const quantity = Number.isInteger(s.quantity) && s.quantity > 0 ? s.quantity : 1;
      cents += bag.cents * quantity;
    }
    return cents;
  }

  checkPassengers(passengers, documents) {
    if (!Array.isArray(passengers) || passengers.length !== 1) throw new TravelError(422, "One passenger per slot is required");
    for (const p of passengers) {
      for (const key of ["givenName", "familyName", "bornOn", "email", "phoneNumber"]) {
        if (typeof p?.[key] !== "string" || !p[key].trim()) throw new TravelError(422, `${key} is required`);
      }
      if (!EMAIL.test(p.email)) throw new TravelError(422, "email is not valid");
      if (documents && !(p.passport?.number && p.passport?.issuingCountryCode && p.passport?.expiresOn)) {
        throw new TravelError(422, "A passport is required for this offer");
      }
    }
  }

  prepare(user, id, body) {
    const known = this.offer(id);
    this.prepares.push({ user, offerId: id, body });
    this.checkPassengers(body.passengers, known.documents === true);
    if (known.changesTo && !this.prices.has(id)) this.prices.set(id, known.changesTo);
    const total = this.priceOf(id) + this.servicesCents(body.services);
    const expected = toCents(body.expectedAmount);
    const changed = expected !== null && expected !== total;
    return {
      passengers: body.passengers.map((p, i) => ({ ...p, id: p.id || `pas_standin_${i + 1}` })),
      offer: this.bookingOffer(id),
      priceChanged: changed,
      previousAmount: changed ? fromCents(expected) : null,
      totalAmount: fromCents(total),
      currency: "USD",
      paymentAvailable: true,
      paymentMode: known.mode,
    };
  }

  paymentSession(id, body) {
    const known = this.offer(id);
    this.sessions.push({ offerId: id, body });
    const total = this.priceOf(id) + this.servicesCents(body.services);
    return { totalAmount: fromCents(total), currency: "USD", ...(known.mode === "card" ? { clientKey: CLIENT_KEY } : {}) };
  }

  order(user, body) {
    const id = typeof body.offerId === "string" ? body.offerId : "";
    const key = typeof body.idempotencyKey === "string" ? body.idempotencyKey : null;
    // A retried order is the order already placed, also once its offer has expired.
    const again = key ? this.orders.find((o) => o.user === user && o.key === key) : null;
    if (again) return again.order;
    const known = this.offer(id);
    this.checkPassengers(body.passengers, known.documents === true);
    const hold = body.orderType === "hold";
    if (hold && (!known.hold || known.hold.requiresInstantPayment)) throw new TravelError(422, "This fare cannot be held");
    if (!hold) {
      const type = body.payment?.type;
      if (type !== known.mode) throw new TravelError(422, `This offer is paid by ${known.mode}`);
      if (type === "card" && !/^3ds_/.test(String(body.payment?.threeDSecureSessionId ?? ""))) throw new TravelError(402, "Card authentication is required");
    }
    const total = this.priceOf(id) + (hold ? 0 : this.servicesCents(body.services));
    const order = {
      status: hold ? "held" : "confirmed",
      bookingReference: crypto.randomBytes(3).toString("hex").toUpperCase(),
      orderId: `ord_${crypto.randomBytes(6).toString("hex")}`,
      totalAmount: fromCents(total),
      currency: "USD",
      emailSent: !hold,
    };
    this.orders.push({ user, key, order, body });
    return order;
  }

  /** A scenario's event, with a `{"type": "travel_end", "search": "standin"}` made into a search run now. */
  expand(event) {
    return event && typeof event === "object" && event.type === "travel_end" && event.search === "standin" ? this.search() : event;
  }

  /** The answer to /api/travel<rest>, or null for a path it does not serve. */
  async answer(method, rest, user, readJson) {
    const m = /^\/flights\/offers\/([^/]+)(\/prepare|\/payment-session)?$/.exec(rest);
    try {
      if (m && method === "GET" && !m[2]) return { status: 200, body: this.bookingOffer(decodeURIComponent(m[1])) };
      if (m && method === "POST" && m[2] === "/prepare") return { status: 200, body: this.prepare(user, decodeURIComponent(m[1]), await readJson()) };
      if (m && method === "POST" && m[2] === "/payment-session") return { status: 200, body: this.paymentSession(decodeURIComponent(m[1]), await readJson()) };
      if (rest === "/flights/orders" && method === "POST") return { status: 200, body: this.order(user, await readJson()) };
    } catch (err) {
      if (err instanceof TravelError) return { status: err.status, body: { detail: err.detail } };
      throw err;
    }
    return null;
  }
}

/**
 * The card vendor's frame as the stand-in plays it: a page of its own origin with a card form, which
 * answers the page's messages (mount, temporary card, 3-D Secure session). A card number ending in
 * 3184 needs an authentication the stand-in never completes.
 */
export const CARD_FRAME_HTML = `<!doctype html>
<html><head><meta charset="utf-8"><title>card</title>
<style>body{font:14px system-ui;margin:0;padding:8px;background:transparent}label{display:block;font-size:12px;margin:6px 0 2px}
input{width:100%;box-sizing:border-box;border:none;border-radius:12px;padding:10px 12px;font-size:14px;background:rgba(0,0,0,0.04);color:#1d1d1f}</style></head>
<body><label for="n">Card number</label><input id="n" autocomplete="off" inputmode="numeric">
<label for="e">Expiry (MM/YY)</label><input id="e" autocomplete="off"><label for="c">CVC</label><input id="c" autocomplete="off" inputmode="numeric">
<script>
let parent = null, origin = null;
const digits = (s) => s.replace(/\\D/g, "");
const valid = () => digits(n.value).length >= 15 && /^\\d{2}\\/\\d{2}$/.test(e.value.trim()) && digits(c.value).length >= 3;
const tell = () => parent && parent.postMessage({ corvantisCard: true, validity: valid() }, origin);
for (const el of [n, e, c]) el.addEventListener("input", tell);
// The page's styles, as the vendor's frame takes them: the fields', and the labels' with the fields' colour
// (the page's theme: dark text on a dark sheet could not be read).
const dress = (styles) => {
  const set = (el, rules) => { for (const k of Object.keys(rules || {})) el.style.setProperty(k, String(rules[k])); };
  for (const el of [n, e, c]) set(el, styles.input);
  for (const l of document.querySelectorAll("label")) { set(l, styles.label); if (styles.input && styles.input.color) l.style.color = String(styles.input.color); }
};
window.addEventListener("message", (ev) => {
  const m = ev.data;
  if (!m || m.corvantisCard !== true || ev.source !== window.parent) return;
  parent = ev.source; origin = ev.origin;
  const reply = (ok, result, error) => parent.postMessage({ corvantisCard: true, id: m.id, ok, result, error }, origin);
  if (m.method === "mount") { dress((m.params && m.params.styles) || {}); reply(true, null); tell(); return; }
  if (m.method === "createCardForTemporaryUse") {
    if (!valid()) return reply(false, null, "Enter valid card details to continue");
    return reply(true, { id: "tcd_" + digits(n.value).slice(-4) + "_" + Date.now().toString(36) });
  }
  if (m.method === "createThreeDSecureSession") {
    const card = String(m.params && m.params.cardId || "");
    return reply(true, { id: "3ds_" + Date.now().toString(36), status: card.startsWith("tcd_3184") ? "requires_action" : "ready_for_payment" });
  }
  reply(false, null, "unknown request");
});
</script></body></html>`;
