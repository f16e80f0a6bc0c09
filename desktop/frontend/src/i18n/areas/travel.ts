// Travel offers, booking and payment: the shared tables' travel keys as the trip panel shows them,
// with the panel's own wording where it differs from the table's, and the texts the tables have no
// key for. English and Spanish side by side.
import { richEn, richEs, type RichStrings } from "./rich";
import type { LocaleCode } from "../types";

type TableKeys =
  | "travelVerdictBuyHint"
  | "travelVerdictWaitHint"
  | "travelVerdictUnknownHint"
  | "travelFromThisMonth"
  | "travelBestOffer"
  | "travelOffersEmpty"
  | "travelStopsDirect"
  | "travelStopsCount"
  | "travelTypicalRange"
  | "travelOperatedBy"
  | "travelOutbound"
  | "travelReturnLeg"
  | "travelItineraryTitle"
  | "travelFareBrandsTitle"
  | "travelFareOptionsCount"
  | "travelFromPrice"
  | "travelSummaryTitle"
  | "travelSummarySoldBy"
  | "travelSummaryNoChanges"
  | "travelSummaryChangeAllowed"
  | "travelSummaryRefundAllowed"
  | "travelSummaryHold"
  | "travelSummaryCarryOn"
  | "travelSummaryChecked"
  | "travelSummaryCo2"
  | "travelBook"
  | "travelBookPassenger"
  | "travelBookGivenName"
  | "travelBookFamilyName"
  | "travelBookBornOn"
  | "travelBookGender"
  | "travelBookGenderM"
  | "travelBookGenderF"
  | "travelBookTitleField"
  | "travelBookEmail"
  | "travelBookPhone"
  | "travelBookConfirmPrice"
  | "travelBookPriceConfirmed"
  | "travelBookPaymentPending"
  | "travelBookLoginRequired"
  | "travelBookOfferExpired"
  | "travelBookPrepareFailed"
  | "travelBookPayFailed"
  | "travelBook3dsFailed"
  | "travelBookSuccess"
  | "travelBookSuccessHint"
  | "travelBookPnr"
  | "travelBookDone"
  | "travelBookExpiresOn"
  | "travelBookPayOrHoldHint"
  | "travelBookPayNowOption"
  | "travelBookHoldHint"
  | "travelBookHoldUnavailable"
  | "travelBookPassportCountry"
  | "travelBookPassportNumber"
  | "travelBookPassportExpiry"
  | "travelBookExtrasHoldDisabled"
  | "travelBookBagsIncluded"
  | "travelBookBagsExtraUnavailable"
  | "travelBookSeatsUnavailable"
  | "travelBookHoldSuccess"
  | "travelBookHoldSuccessHint"
  | "travelBookStops"
  | "travelBookDepartFrom"
  | "travelBookArriveAt"
  | "travelBookRequired"
  | "travelBookEmailInvalid"
  | "travelBookPhoneInvalid"
  | "travelBookCardInvalid"
  | "travelBookPriceChanged"
  | "travelBookPriceChangedHint"
  | "travelBookSearchAgain"
  | "travelBookEmailSent";

/** Texts whose wording on the panel differs from the shared table's entry of the same key. */
type Reworded =
  | "travelVerdictBuy"
  | "travelVerdictWait"
  | "travelVerdictUnknown"
  | "travelOffersTitle"
  | "travelOfferAirlineUnknown"
  | "travelSortCheapest"
  | "travelSortExpensive"
  | "travelSortBalanced"
  | "travelSortFastest"
  | "travelBackToOffers"
  | "travelSelectFlight"
  | "travelBrandIncludesEmpty"
  | "travelSummaryOperatedBy"
  | "travelSummaryNoChangeData"
  | "travelSummaryNoRefundData"
  | "travelSummaryNoRefunds"
  | "travelSummaryNoHoldData"
  | "travelSummaryNoCarry"
  | "travelSummaryNoCarryData"
  | "travelSummaryNoChecked"
  | "travelSummaryNoCheckedData"
  | "travelSummaryTotal"
  | "travelBookTitle"
  | "travelBookLoading"
  | "travelBookBack"
  | "travelBookConfirming"
  | "travelBookPayLoading"
  | "travelBookPaying"
  | "travelBookPayCardHint"
  | "travelBookPayBalanceHint"
  | "travelBookOrderId"
  | "travelBookSelectedFlights"
  | "travelBookPayOrHold"
  | "travelBookPayNowHint"
  | "travelBookHoldOption"
  | "travelBookPassport"
  | "travelBookExtras"
  | "travelBookNonstop"
  | "travelBookContinueNewPrice"
  | "travelBookEmailHint"
  | "tripPanelTitle"
  | "tripPlaceholder";

export interface TravelTexts extends Pick<RichStrings, TableKeys | Reworded> {
  close: string;
  /** A fare paid by card, in a build without the card vendor's frame. */
  cardUnavailable: string;
  adults(count: number): string;
  fare: string;
  requiredShort: string;
  extraBag: string;
  payAndBook: string;
  personTitles: Record<"mr" | "ms" | "mrs" | "miss" | "dr", string>;
  phonePlaceholder: string;
  searchCountry: string;
  selectPlaceholder: string;
  search: string;
  noResults: string;
  requestFailed: string;
  /** The hold window of a fare that may be held for less than an hour. */
  holdMinutes(minutes: number): string;
  holdPayWithinMinutes(minutes: number): string;
}

const TABLE_KEYS: readonly TableKeys[] = [
  "travelVerdictBuyHint",
  "travelVerdictWaitHint",
  "travelVerdictUnknownHint",
  "travelFromThisMonth",
  "travelBestOffer",
  "travelOffersEmpty",
  "travelStopsDirect",
  "travelStopsCount",
  "travelTypicalRange",
  "travelOperatedBy",
  "travelOutbound",
  "travelReturnLeg",
  "travelItineraryTitle",
  "travelFareBrandsTitle",
  "travelFareOptionsCount",
  "travelFromPrice",
  "travelSummaryTitle",
  "travelSummarySoldBy",
  "travelSummaryNoChanges",
  "travelSummaryChangeAllowed",
  "travelSummaryRefundAllowed",
  "travelSummaryHold",
  "travelSummaryCarryOn",
  "travelSummaryChecked",
  "travelSummaryCo2",
  "travelBook",
  "travelBookPassenger",
  "travelBookGivenName",
  "travelBookFamilyName",
  "travelBookBornOn",
  "travelBookGender",
  "travelBookGenderM",
  "travelBookGenderF",
  "travelBookTitleField",
  "travelBookEmail",
  "travelBookPhone",
  "travelBookConfirmPrice",
  "travelBookPriceConfirmed",
  "travelBookPaymentPending",
  "travelBookLoginRequired",
  "travelBookOfferExpired",
  "travelBookPrepareFailed",
  "travelBookPayFailed",
  "travelBook3dsFailed",
  "travelBookSuccess",
  "travelBookSuccessHint",
  "travelBookPnr",
  "travelBookDone",
  "travelBookExpiresOn",
  "travelBookPayOrHoldHint",
  "travelBookPayNowOption",
  "travelBookHoldHint",
  "travelBookHoldUnavailable",
  "travelBookPassportCountry",
  "travelBookPassportNumber",
  "travelBookPassportExpiry",
  "travelBookExtrasHoldDisabled",
  "travelBookBagsIncluded",
  "travelBookBagsExtraUnavailable",
  "travelBookSeatsUnavailable",
  "travelBookHoldSuccess",
  "travelBookHoldSuccessHint",
  "travelBookStops",
  "travelBookDepartFrom",
  "travelBookArriveAt",
  "travelBookRequired",
  "travelBookEmailInvalid",
  "travelBookPhoneInvalid",
  "travelBookCardInvalid",
  "travelBookPriceChanged",
  "travelBookPriceChangedHint",
  "travelBookSearchAgain",
  "travelBookEmailSent",
];

type Own = Omit<TravelTexts, TableKeys>;

const OWN: Readonly<Record<LocaleCode, Own>> = {
  en: {
    travelVerdictBuy: "Buy now",
    travelVerdictWait: "Wait to buy",
    travelVerdictUnknown: "No tip",
    travelOffersTitle: "Offers",
    travelOfferAirlineUnknown: "Airline",
    travelSortCheapest: "Showing: cheapest",
    travelSortExpensive: "Showing: most expensive",
    travelSortBalanced: "Showing: balanced (price + duration)",
    travelSortFastest: "Showing: fastest",
    travelBackToOffers: "All offers",
    travelSelectFlight: "Select",
    travelBrandIncludesEmpty: "Details vary by airline for this fare.",
    travelSummaryOperatedBy: "Partially operated by",
    travelSummaryNoChangeData: "No data on changes",
    travelSummaryNoRefundData: "No data on refunds",
    travelSummaryNoRefunds: "Non-refundable",
    travelSummaryNoHoldData: "No hold window data",
    travelSummaryNoCarry: "No carry-on bags",
    travelSummaryNoCarryData: "No data about carry-on bags",
    travelSummaryNoChecked: "No checked bags",
    travelSummaryNoCheckedData: "No data about checked bags",
    travelSummaryTotal: "total amount",
    travelBookTitle: "Passenger details",
    travelBookLoading: "Getting the current price…",
    travelBookBack: "Back",
    travelBookConfirming: "Confirming your price…",
    travelBookPayLoading: "Preparing payment…",
    travelBookPaying: "Processing payment…",
    travelBookPayCardHint: "Enter your card details. Payment is processed securely by Duffel. We never see your full card number.",
    travelBookPayBalanceHint: "Pay from the Duffel agency balance (test / wallet mode).",
    travelBookOrderId: "Order",
    travelBookSelectedFlights: "Selected flights",
    travelBookPayOrHold: "Paying now, or later?",
    travelBookPayNowHint: "Pay now and confirm your booking",
    travelBookHoldOption: "Hold order",
    travelBookPassport: "Passport details",
    travelBookExtras: "Add extras",
    travelBookNonstop: "Non-stop",
    travelBookContinueNewPrice: "Continue with new price",
    travelBookEmailHint: "We sent booking details to your passenger email.",
    tripPanelTitle: "Trip",
    tripPlaceholder: "Ask Norwenthal for a route and dates - flight offers and the buy/wait signal will appear here.",
    close: "Close",
    cardUnavailable: "Card payment is not available in this build, and this fare can only be paid by card.",
    adults: (n) => `${n} adult(s)`,
    fare: "Fare",
    requiredShort: "Required",
    extraBag: "Extra bag",
    payAndBook: "Pay and book",
    personTitles: { mr: "Mr", ms: "Ms", mrs: "Mrs", miss: "Miss", dr: "Dr" },
    phonePlaceholder: "Phone number",
    searchCountry: "Search country...",
    selectPlaceholder: "Select...",
    search: "Search...",
    noResults: "No results",
    requestFailed: "Request failed",
    holdMinutes: (n) => `Hold space for ${n} minutes`,
    holdPayWithinMinutes: (n) => `Hold this fare and pay within ${n} minutes`,
  },
  es: {
    travelVerdictBuy: "Compra ya",
    travelVerdictWait: "Espera a comprar",
    travelVerdictUnknown: "Sin consejo",
    travelOffersTitle: "Ofertas",
    travelOfferAirlineUnknown: "Aerolínea",
    travelSortCheapest: "Mostrando: más baratas",
    travelSortExpensive: "Mostrando: más caras",
    travelSortBalanced: "Mostrando: equilibradas (precio + duración)",
    travelSortFastest: "Mostrando: más rápidas",
    travelBackToOffers: "Todas las ofertas",
    travelSelectFlight: "Elegir",
    travelBrandIncludesEmpty: "Los detalles de esta tarifa varían según la aerolínea.",
    travelSummaryOperatedBy: "Operado parcialmente por",
    travelSummaryNoChangeData: "Sin datos sobre cambios",
    travelSummaryNoRefundData: "Sin datos sobre reembolsos",
    travelSummaryNoRefunds: "No reembolsable",
    travelSummaryNoHoldData: "Sin datos sobre retención",
    travelSummaryNoCarry: "Sin equipaje de mano",
    travelSummaryNoCarryData: "Sin datos sobre equipaje de mano",
    travelSummaryNoChecked: "Sin maletas documentadas",
    travelSummaryNoCheckedData: "Sin datos sobre maletas documentadas",
    travelSummaryTotal: "importe total",
    travelBookTitle: "Datos de pasajeros",
    travelBookLoading: "Obteniendo el precio…",
    travelBookBack: "Volver",
    travelBookConfirming: "Confirmando tu precio…",
    travelBookPayLoading: "Preparando el pago…",
    travelBookPaying: "Procesando el pago…",
    travelBookPayCardHint: "Ingresa los datos de tu tarjeta. Duffel procesa el pago de forma segura. Nunca vemos el número completo de tu tarjeta.",
    travelBookPayBalanceHint: "Paga con el saldo de la agencia en Duffel (modo de prueba / monedero).",
    travelBookOrderId: "Pedido",
    travelBookSelectedFlights: "Vuelos seleccionados",
    travelBookPayOrHold: "¿Pagar ahora o después?",
    travelBookPayNowHint: "Paga ahora y confirma tu reserva",
    travelBookHoldOption: "Retener pedido",
    travelBookPassport: "Datos del pasaporte",
    travelBookExtras: "Añadir extras",
    travelBookNonstop: "Directo",
    travelBookContinueNewPrice: "Continuar con el nuevo precio",
    travelBookEmailHint: "Enviamos los datos de la reserva al correo del pasajero.",
    tripPanelTitle: "Trip",
    tripPlaceholder: "Pregúntale a Norwenthal una ruta y fechas: las ofertas de vuelo y la señal comprar/esperar aparecerán aquí.",
    close: "Cerrar",
    cardUnavailable: "El pago con tarjeta no está disponible en esta versión, y esta tarifa solo se puede pagar con tarjeta.",
    adults: (n) => `${n} adulto(s)`,
    fare: "Tarifa",
    requiredShort: "Obligatorio",
    extraBag: "Maleta extra",
    payAndBook: "Pagar y reservar",
    personTitles: { mr: "Mr", ms: "Ms", mrs: "Mrs", miss: "Miss", dr: "Dr" },
    phonePlaceholder: "Número de teléfono",
    searchCountry: "Buscar país...",
    selectPlaceholder: "Elegir...",
    search: "Buscar...",
    noResults: "Sin resultados",
    requestFailed: "Error en la solicitud",
    holdMinutes: (n) => `Espacio reservado por ${n} minutos`,
    holdPayWithinMinutes: (n) => `Retén esta tarifa y paga en ${n} minutos`,
  },
};

function build(code: LocaleCode): TravelTexts {
  const table = code === "es" ? richEs : richEn;
  const fromTable = Object.fromEntries(TABLE_KEYS.map((k) => [k, table[k]])) as Pick<RichStrings, TableKeys>;
  return { ...fromTable, ...OWN[code] };
}

const BUILT: Record<LocaleCode, TravelTexts> = { en: build("en"), es: build("es") };

export function travelTexts(code: string): TravelTexts {
  return code === "es" ? BUILT.es : BUILT.en;
}
