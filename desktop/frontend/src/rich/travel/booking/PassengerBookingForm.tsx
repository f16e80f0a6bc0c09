// Booking a fare: the current offer, every passenger's details, the price confirmed (it may have
// changed), extra bags, pay now or hold, then the payment panel or the held order. Passenger details
// stay in the form's memory: nothing of them is logged or stored by the page.
import { lazy, Suspense, useCallback, useContext, useEffect, useRef, useState } from "react";
import { useFieldArray, useForm, type FieldError } from "react-hook-form";
import { travelTexts } from "../../../i18n/areas/travel";
import { useToast } from "../../../look/toast/ToastProvider";
import { OfferExpired, OrderPlaced, PriceChanged, PriceConfirmed } from "./BookingOutcomes";
import { BookingHead, ExtrasSection, PayOrHoldSection, SelectedFlights } from "./BookingSections";
import type { BookingOffer, ChosenService, CleanPassenger, ConfirmedTotal, PreparedOffer, TravelOrder } from "./bookingTypes";
import { CardAdapterContext, cardFrameUrl } from "./cardAdapter";
import { bookingTotal, changedTotal, cleanPassenger, emptyPassenger, expectedAmount, holdHours, holdMinutesUnderAnHour } from "./bookingRules";
import { PassengerFieldset, type FormValues } from "./PassengerFields";
import { isOfferExpired, travelClient as defaultClient, type TravelClient } from "./travelClient";
import "./booking.css";

// The card form's vendor code and the payment views load only when the user reaches payment.
const TripPaymentPanel = lazy(async () => ({ default: (await import("./TripPaymentPanel")).TripPaymentPanel }));

export interface PassengerBookingFormProps {
  offerId: string;
  currency: string;
  accessToken: string | null;
  locale: string;
  onClose(): void;
  onSearchAgain?(): void;
  /** Told the new total once the user goes on at a changed price. */
  onPriceChanged?(total: ConfirmedTotal): void;
  /** The travel service (the page's own by default). */
  client?: TravelClient;
}

const errorText = (err: unknown): string => (err instanceof Error && err.message ? err.message : "");

export function PassengerBookingForm({
  offerId,
  currency,
  accessToken,
  locale,
  onClose,
  onSearchAgain,
  onPriceChanged,
  client = defaultClient,
}: PassengerBookingFormProps) {
  const tx = travelTexts(locale);
  const { showToast } = useToast();
  const [offer, setOffer] = useState<BookingOffer | null>(null);
  const [loading, setLoading] = useState(true);
  const [expired, setExpired] = useState(false);
  const [holding, setHolding] = useState(false);
  const [extras, setExtras] = useState<ChosenService[]>([]);
  const [working, setWorking] = useState(false);
  const [prepared, setPrepared] = useState<PreparedOffer | null>(null);
  const [priceChange, setPriceChange] = useState<PreparedOffer | null>(null);
  const [order, setOrder] = useState<TravelOrder | null>(null);
  const orderPassengers = useRef<CleanPassenger[]>([]);
  const form = useForm<FormValues>({ defaultValues: { passengers: [] }, mode: "onSubmit", reValidateMode: "onChange" });
  const { fields, replace } = useFieldArray({ control: form.control, name: "passengers", keyName: "key" });

  const failed = useCallback(
    (err: unknown, fallback: string) => {
      if (isOfferExpired(err)) setExpired(true);
      showToast(errorText(err) || fallback, "error");
    },
    [showToast],
  );

  // A renewed token is the same sign-in: reloading the offer for it would wipe the typed passengers,
  // the confirmed price and an order already placed. Only signing in or out starts over.
  const tokenRef = useRef(accessToken);
  tokenRef.current = accessToken;
  const signedIn = Boolean(accessToken);

  useEffect(() => {
    let live = true;
    const token = tokenRef.current;
    setExpired(false);
    setPrepared(null);
    setPriceChange(null);
    setOrder(null);
    setExtras([]);
    if (!token) {
      setLoading(false);
      showToast(tx.travelBookLoginRequired, "error");
      return;
    }
    setLoading(true);
    client
      .getOffer(token, offerId)
      .then((o) => {
        if (!live) return;
        setOffer(o);
        replace((Array.isArray(o?.passengerSlots) ? o.passengerSlots : []).map((slot) => emptyPassenger(String(slot.id))));
      })
      .catch((err) => live && failed(err, tx.travelBookOfferExpired))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // The offer is loaded again only for another offer, or on signing in or out.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [offerId, signedIn]);

  const hours = holdHours(offer);
  useEffect(() => {
    if (hours === null && holding) setHolding(false);
  }, [hours, holding]);

  const cur = offer?.currency || currency;
  const total = bookingTotal(offer, holding ? [] : extras);
  const documentsRequired = offer?.passengerIdentityDocumentsRequired === true;
  // A fare the service takes by card cannot be paid in a build without the card frame: said before the
  // passengers are typed in, and paying now is not offered (a hold, where the fare allows one, still is).
  const cardAdapter = useContext(CardAdapterContext);
  const cardUnavailable = offer?.paymentMode === "card" && !cardAdapter && cardFrameUrl() === null;

  const placeHold = async (passengers: CleanPassenger[]) => {
    const placed = await client.createOrder(accessToken, { offerId, passengers, orderType: "hold" });
    setOrder(placed);
  };

  const submit = form.handleSubmit(async ({ passengers }) => {
    if (!offer) return;
    setWorking(true);
    try {
      const cleaned = passengers.map((p) => cleanPassenger(p, documentsRequired));
      const services = !holding && extras.length ? extras : undefined;
      const answer = await client.prepareOffer(accessToken, offerId, {
        passengers: cleaned,
        expectedAmount: expectedAmount(offer, holding ? [] : extras),
        ...(services ? { services } : {}),
      });
      orderPassengers.current = Array.isArray(answer?.passengers) && answer.passengers.length ? answer.passengers : cleaned;
      if (answer?.offer) setOffer(answer.offer);
      if (answer?.priceChanged && typeof answer.previousAmount === "number" && Number.isFinite(answer.previousAmount)) {
        setPriceChange(answer);
      } else if (holding) {
        await placeHold(orderPassengers.current);
      } else {
        setPrepared(answer ?? {});
        if (Array.isArray(answer?.passengers) && answer.passengers.length) {
          replace(answer.passengers.map((p) => ({ ...emptyPassenger(p.id), ...p, passport: { ...emptyPassenger(p.id).passport, ...(p.passport ?? {}) } })));
        }
      }
    } catch (err) {
      failed(err, tx.travelBookPrepareFailed);
    } finally {
      setWorking(false);
    }
  });

  const continueNewPrice = async () => {
    const answer = priceChange;
    setPriceChange(null);
    if (!answer) return;
    onPriceChanged?.(changedTotal(answer, offer?.price, cur));
    if (!holding) {
      setPrepared(answer);
      return;
    }
    setWorking(true);
    try {
      await placeHold(orderPassengers.current);
    } catch (err) {
      failed(err, tx.travelBookPrepareFailed);
    } finally {
      setWorking(false);
    }
  };

  const searchAgain = () => (onSearchAgain ?? onClose)();
  const rules = {
    required: { value: true, message: tx.travelBookRequired },
  };
  const errors = form.formState.errors.passengers;
  const errorOf = (i: number, key: string): FieldError | undefined => {
    const e = errors?.[i] as Record<string, unknown> | undefined;
    if (!e) return undefined;
    if (key.startsWith("passport.")) return (e.passport as Record<string, FieldError> | undefined)?.[key.slice(9)];
    return e[key] as FieldError | undefined;
  };

  if (loading) return <p className="booking-muted booking-panel">{tx.travelBookLoading}</p>;
  if (expired) return <OfferExpired searchAgain={searchAgain} tx={tx} />;
  if (priceChange) {
    return (
      <PriceChanged
        priceChange={priceChange}
        fallbackTotal={offer?.price}
        cur={cur}
        working={working}
        onContinue={() => void continueNewPrice()}
        searchAgain={searchAgain}
        tx={tx}
      />
    );
  }
  if (order && (order.status === "confirmed" || order.status === "held"))
    return <OrderPlaced order={order} total={total} cur={cur} onClose={onClose} tx={tx} />;
  if (prepared && prepared.paymentAvailable && prepared.paymentMode) {
    return (
      <Suspense fallback={<p className="booking-muted booking-panel">{tx.travelBookPayLoading}</p>}>
        <TripPaymentPanel
          offerId={offerId}
          passengers={orderPassengers.current}
          totalAmount={prepared.totalAmount ?? total ?? undefined}
          currency={prepared.currency || cur}
          paymentMode={prepared.paymentMode === "balance" ? "balance" : "card"}
          accessToken={accessToken}
          locale={locale}
          services={holding ? [] : extras}
          client={client}
          onClose={() => setPrepared(null)}
          onSuccess={(placed) => setOrder(placed)}
          onSearchAgain={searchAgain}
        />
      </Suspense>
    );
  }
  if (prepared) return <PriceConfirmed prepared={prepared} total={total} cur={cur} onBack={() => setPrepared(null)} tx={tx} />;
  if (!offer) return null;

  const toggleExtra = (id: string) => setExtras((list) => (list.some((e) => e.id === id) ? list.filter((e) => e.id !== id) : [...list, { id, quantity: 1 }]));
  const submitLabel = working ? tx.travelBookConfirming : holding ? tx.travelBookHoldOption : tx.travelBookConfirmPrice;

  return (
    <form className="booking-panel" data-testid="booking-form" noValidate onSubmit={(e) => void submit(e)}>
      <BookingHead offer={offer} total={total} cur={cur} locale={locale} onClose={onClose} tx={tx} />
      {cardUnavailable && (
        <p className="booking-error" role="alert" data-testid="booking-card-unavailable">
          {tx.cardUnavailable}
        </p>
      )}
      <SelectedFlights offer={offer} tx={tx} locale={locale} />
      <PayOrHoldSection
        holding={holding}
        hours={hours}
        minutes={holdMinutesUnderAnHour(offer)}
        onPay={() => setHolding(false)}
        onHold={() => {
          setHolding(true);
          setExtras([]);
        }}
        tx={tx}
      />
      {fields.map((field, i) => (
        <PassengerFieldset
          key={field.key}
          form={form}
          index={i}
          rules={rules}
          documentsRequired={documentsRequired}
          errorOf={errorOf}
          locale={locale}
          tx={tx}
        />
      ))}
      <ExtrasSection offer={offer} passengers={fields} holding={holding} extras={extras} onToggle={toggleExtra} cur={cur} tx={tx} />
      <button type="submit" className="travel-primary booking-submit" disabled={working || fields.length === 0 || (cardUnavailable && !holding)}>
        {submitLabel}
      </button>
    </form>
  );
}
