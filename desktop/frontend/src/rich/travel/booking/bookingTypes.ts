import type { Slice } from "../travelTypes";

export interface BaggageService {
  id: string;
  totalAmount?: number | string;
  currency?: string;
  passengerIds?: string[];
  metadata?: { type?: string };
}

export interface BookingOffer {
  passengerSlots?: { id: string }[];
  price?: number | string;
  currency?: string;
  airline?: string;
  routeOrigin?: string;
  routeDestination?: string;
  expiresAt?: string;
  slices?: Slice[];
  includedBaggage?: number;
  passengerIdentityDocumentsRequired?: boolean;
  availableServices?: { baggage?: BaggageService[]; hasSeats?: boolean };
  hold?: { requiresInstantPayment?: boolean; hours?: number; expiresAt?: string } | null;
  /** How the service takes payment for this fare, when it says so before the passengers are given. */
  paymentMode?: "card" | "balance";
}

export interface Passport {
  issuingCountryCode: string;
  number: string;
  expiresOn: string;
}

export interface PassengerForm {
  id: string;
  title: "mr" | "ms" | "mrs" | "miss" | "dr";
  gender: "m" | "f";
  givenName: string;
  familyName: string;
  bornOn: string;
  email: string;
  phoneNumber: string;
  passport: Passport;
}

export type CleanPassenger = Omit<PassengerForm, "passport"> & { passport?: Passport };

export interface PreparedOffer {
  passengers?: CleanPassenger[];
  offer?: BookingOffer;
  priceChanged?: boolean;
  previousAmount?: number | null;
  totalAmount?: number | string;
  currency?: string;
  paymentAvailable?: boolean;
  paymentMode?: "balance" | "card" | string | null;
}

/** The total of a changed price, as the user agreed to go on with it. */
export interface ConfirmedTotal {
  amount: number | string | null | undefined;
  currency: string;
}

export interface PaymentSession {
  totalAmount?: number | string;
  currency?: string;
  clientKey?: string;
}

export interface TravelOrder {
  status?: string;
  bookingReference?: string;
  orderId?: string;
  totalAmount?: number | string;
  currency?: string;
  emailSent?: boolean;
}

/** An extra chosen in the form: one baggage service, once. */
export interface ChosenService {
  id: string;
  quantity: number;
}
