// The booking form's rules: when a fare may be held, which extras a passenger may add, what a
// passenger's details become before they are sent, and the key that makes a paid order once.
import type { BaggageService, BookingOffer, ChosenService, CleanPassenger, ConfirmedTotal, PassengerForm, PreparedOffer } from "./bookingTypes";
import { toAmount, totalOf } from "./money";

/** Hours the fare may be held (rounded, at least 1), or null when it must be paid now. */
export function holdHours(offer: BookingOffer | null | undefined): number | null {
  const hold = offer?.hold;
  if (!hold || hold.requiresInstantPayment === true) return null;
  const hours = typeof hold.hours === "number" && Number.isFinite(hold.hours) && hold.hours > 0 ? hold.hours : null;
  if (hours === null && !hold.expiresAt) return null;
  return Math.max(1, Math.round(hours ?? 0));
}

/** Minutes the fare may be held when that is under an hour (the hours above would promise a whole one), else null. */
export function holdMinutesUnderAnHour(offer: BookingOffer | null | undefined): number | null {
  if (holdHours(offer) === null) return null;
  const hours = offer?.hold?.hours;
  if (typeof hours !== "number" || !Number.isFinite(hours) || hours <= 0) return null;
  const minutes = Math.max(1, Math.round(hours * 60));
  return minutes < 60 ? minutes : null;
}

/** The new total of a price change: the answer's total, else its offer's price, else the offer's as it was. */
export function changedTotal(answer: PreparedOffer, fallbackTotal: BookingOffer["price"], cur: string): ConfirmedTotal {
  return { amount: answer.totalAmount ?? answer.offer?.price ?? fallbackTotal, currency: answer.currency || answer.offer?.currency || cur };
}

export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const MIN_PHONE_LENGTH = 7;

export function emptyPassenger(id: string): PassengerForm {
  return {
    id,
    title: "mr",
    gender: "m",
    givenName: "",
    familyName: "",
    bornOn: "",
    email: "",
    phoneNumber: "",
    passport: { issuingCountryCode: "", number: "", expiresOn: "" },
  };
}

/** The details as sent: trimmed; the passport kept when the offer needs it or all of it is filled. */
export function cleanPassenger(p: PassengerForm, documentsRequired: boolean): CleanPassenger {
  const passport = {
    issuingCountryCode: (p.passport?.issuingCountryCode ?? "").trim().toUpperCase(),
    number: (p.passport?.number ?? "").trim(),
    expiresOn: (p.passport?.expiresOn ?? "").trim(),
  };
  const complete = passport.issuingCountryCode !== "" && passport.number !== "" && passport.expiresOn !== "";
  const { passport: _dropped, ...rest } = p;
  return {
    ...rest,
    givenName: p.givenName.trim(),
    familyName: p.familyName.trim(),
    email: p.email.trim(),
    phoneNumber: p.phoneNumber.trim(),
    bornOn: p.bornOn.trim(),
    ...(documentsRequired || complete ? { passport } : {}),
  };
}

/** The extra bags offered to a passenger: those without passenger ids or naming this one. */
export function bagsFor(offer: BookingOffer | null | undefined, passengerId: string): BaggageService[] {
  const bags = offer?.availableServices?.baggage;
  if (!Array.isArray(bags)) return [];
  return bags.filter(
    (b) => b && typeof b.id === "string" && (!Array.isArray(b.passengerIds) || b.passengerIds.length === 0 || b.passengerIds.includes(passengerId)),
  );
}

/** Cabin bags included: the first segment of the first slice, else the offer's included baggage. */
export function includedCarryOn(offer: BookingOffer | null | undefined): number {
  const seg = offer?.slices?.[0]?.segments?.[0];
  const fromSegment = (seg?.baggages ?? []).filter((b) => (b.type ?? "").toLowerCase().includes("carry")).reduce((n, b) => n + (b.quantity ?? 0), 0);
  if (seg?.baggages?.length) return fromSegment;
  return typeof offer?.includedBaggage === "number" ? offer.includedBaggage : 0;
}

/** The total the form shows and sends: the offer's price plus each chosen extra × its quantity. */
export function bookingTotal(offer: BookingOffer | null | undefined, chosen: ChosenService[]): number | null {
  const services = offer?.availableServices?.baggage ?? [];
  const extras = chosen.map((c) => ({ amount: services.find((s) => s.id === c.id)?.totalAmount, quantity: c.quantity }));
  return totalOf(offer?.price, offer?.currency, extras);
}

/** What prepare is asked to expect: the total, else the offer's own price. */
export function expectedAmount(offer: BookingOffer | null | undefined, chosen: ChosenService[]): number {
  return bookingTotal(offer, chosen) ?? toAmount(offer?.price) ?? 0;
}

/** The key of one panel's orders: the same on every retry, so a retried payment books once. */
export function idempotencyKey(componentId: string, offerId: string): string {
  return `${componentId.replace(/:/g, "")}-${offerId.slice(-12)}`;
}
