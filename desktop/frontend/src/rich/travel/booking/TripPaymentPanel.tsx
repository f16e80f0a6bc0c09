// Paying for a confirmed fare: from the agency balance, or by card through the vendor's card frame with
// 3-D Secure. One key goes with every order attempt of this panel, so a retried payment books once.
import { useContext, useEffect, useRef, useState } from "react";
import { travelTexts } from "../../../i18n/areas/travel";
import { useToast } from "../../../look/toast/ToastProvider";
import { formatMoney } from "../travelFormat";
import type { ChosenService, CleanPassenger, TravelOrder } from "./bookingTypes";
import { idempotencyKey } from "./bookingRules";
import { CardAdapterContext, cardFormStyles, defaultCardAdapter, type CardPaymentAdapter, type MountedCardForm } from "./cardAdapter";
import { isOfferExpired, travelClient as defaultClient, type TravelClient } from "./travelClient";

export interface TripPaymentPanelProps {
  offerId: string;
  passengers: CleanPassenger[];
  totalAmount?: number | string;
  currency: string;
  paymentMode: "card" | "balance";
  accessToken: string | null;
  locale: string;
  onClose(): void;
  onSuccess(order: TravelOrder): void;
  services: ChosenService[];
  onSearchAgain?(): void;
  client?: TravelClient;
  /** The card vendor's adapter (the context's, else the build's frame). */
  cardAdapter?: CardPaymentAdapter | null;
}

const READY = "ready_for_payment";
const errorText = (err: unknown): string => (err instanceof Error && err.message ? err.message : "");

function newPanelId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `pay${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;
}

const isDarkTheme = () => typeof document !== "undefined" && document.documentElement.classList.contains("dark");

export function TripPaymentPanel(props: TripPaymentPanelProps) {
  const { offerId, passengers, paymentMode, accessToken, locale, onClose, onSuccess, services, onSearchAgain, client = defaultClient } = props;
  const tx = travelTexts(locale);
  const { showToast } = useToast();
  const fromContext = useContext(CardAdapterContext);
  const [adapter] = useState<CardPaymentAdapter | null>(() => props.cardAdapter ?? fromContext ?? (paymentMode === "card" ? defaultCardAdapter() : null));
  const [key] = useState(() => idempotencyKey(newPanelId(), offerId));
  const [loading, setLoading] = useState(true);
  const [expired, setExpired] = useState(false);
  const [paying, setPaying] = useState(false);
  const [total, setTotal] = useState(props.totalAmount);
  const [currency, setCurrency] = useState(props.currency);
  const [clientKey, setClientKey] = useState<string | null>(null);
  const [cardValid, setCardValid] = useState(false);
  const cardHost = useRef<HTMLDivElement | null>(null);
  const cardForm = useRef<MountedCardForm | null>(null);
  const withServices = services.length ? { services } : {};

  const fail = (err: unknown, fallback: string) => {
    if (isOfferExpired(err)) setExpired(true);
    showToast(errorText(err) || fallback, "error");
  };

  useEffect(() => {
    let live = true;
    client
      .paymentSession(accessToken, offerId, withServices)
      .then((session) => {
        if (!live) return;
        if (session?.totalAmount !== undefined) setTotal(session.totalAmount);
        if (session?.currency) setCurrency(session.currency);
        if (paymentMode === "card") {
          if (typeof session?.clientKey === "string" && session.clientKey) setClientKey(session.clientKey);
          else showToast(tx.travelBookPayFailed, "error");
        }
      })
      .catch((err) => live && fail(err, tx.travelBookPayFailed))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // One session per panel.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (paymentMode !== "card" || !clientKey || !adapter || !cardHost.current) return;
    try {
      cardForm.current = adapter.mount(cardHost.current, { clientKey, styles: cardFormStyles(isDarkTheme()), onValidity: setCardValid });
    } catch (err) {
      showToast(errorText(err) || tx.travelBookPayFailed, "error");
    }
    return () => {
      cardForm.current?.unmount();
      cardForm.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [clientKey, adapter, paymentMode, loading]);

  const order = (payment: Record<string, unknown>) =>
    client.createOrder(accessToken, { offerId, passengers, orderType: "instant", payment, ...withServices, idempotencyKey: key });

  // A build without the card frame cannot take cards: say so rather than ask for card details.
  const cardUnavailable = paymentMode === "card" && !adapter ? tx.cardUnavailable : "";

  const payByCard = async () => {
    if (cardUnavailable) {
      showToast(cardUnavailable, "error");
      return;
    }
    const formNow = cardForm.current;
    if (!clientKey || !adapter || !formNow || !(cardValid || formNow.isValid())) {
      showToast(tx.travelBookCardInvalid, "error");
      return;
    }
    setPaying(true);
    try {
      const card = await formNow.createTemporaryCard();
      // The session is for what the order charges: the fare with its extras.
      const session = await adapter.createThreeDSecureSession({ clientKey, cardId: card.id, resourceId: offerId, services, customerPresent: true });
      if (session?.status !== READY) {
        showToast(tx.travelBook3dsFailed, "error");
        return;
      }
      onSuccess(await order({ type: "card", threeDSecureSessionId: session.id }));
    } catch (err) {
      fail(err, tx.travelBookPayFailed);
    } finally {
      setPaying(false);
    }
  };

  const payByBalance = async () => {
    setPaying(true);
    try {
      onSuccess(await order({ type: "balance" }));
    } catch (err) {
      fail(err, tx.travelBookPayFailed);
    } finally {
      setPaying(false);
    }
  };

  if (loading) return <p className="booking-muted booking-panel">{tx.travelBookPayLoading}</p>;
  if (expired)
    return (
      <div className="booking-panel" data-testid="booking-expired">
        <p>{tx.travelBookOfferExpired}</p>
        <button type="button" className="travel-primary" onClick={() => (onSearchAgain ?? onClose)()}>
          {tx.travelBookSearchAgain}
        </button>
      </div>
    );
  return (
    <div className="booking-panel" data-testid="booking-payment" data-mode={paymentMode}>
      <h4>{tx.travelBookPriceConfirmed}</h4>
      <p className="booking-big">{formatMoney(total, currency)}</p>
      <p className="booking-muted">{paymentMode === "card" ? tx.travelBookPayCardHint : tx.travelBookPayBalanceHint}</p>
      {cardUnavailable ? (
        <p className="booking-error" role="alert">
          {cardUnavailable}
        </p>
      ) : (
        paymentMode === "card" && <div className="booking-card-host" ref={cardHost} data-testid="card-form-host" />
      )}
      <div className="booking-actions">
        <button type="button" className="travel-primary" disabled={paying} onClick={() => void (paymentMode === "card" ? payByCard() : payByBalance())}>
          {paying ? tx.travelBookPaying : `${tx.payAndBook} · ${formatMoney(total, currency)}`}
        </button>
        <button type="button" className="travel-secondary" onClick={onClose}>
          {tx.travelBookBack}
        </button>
      </div>
    </div>
  );
}
