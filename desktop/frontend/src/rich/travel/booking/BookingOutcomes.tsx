// Where a booking ends up instead of the form: the offer gone, the price changed, the order placed or held,
// and the price confirmed with no payment to take here.
import type { TravelTexts } from "../../../i18n/areas/travel";
import { formatMoney } from "../travelFormat";
import type { BookingOffer, PreparedOffer, TravelOrder } from "./bookingTypes";
import { changedTotal } from "./bookingRules";

export function OfferExpired({ searchAgain, tx }: { searchAgain(): void; tx: TravelTexts }) {
  return (
    <div className="booking-panel" data-testid="booking-expired">
      <p>{tx.travelBookOfferExpired}</p>
      <button type="button" className="travel-primary" onClick={searchAgain}>
        {tx.travelBookSearchAgain}
      </button>
    </div>
  );
}

export function PriceChanged(p: {
  priceChange: PreparedOffer;
  fallbackTotal: BookingOffer["price"];
  cur: string;
  working: boolean;
  onContinue(): void;
  searchAgain(): void;
  tx: TravelTexts;
}) {
  const { priceChange, working, searchAgain, tx } = p;
  const { amount: newTotal, currency: newCur } = changedTotal(priceChange, p.fallbackTotal, p.cur);
  return (
    <div className="booking-panel" data-testid="booking-price-changed">
      <h4>{tx.travelBookPriceChanged}</h4>
      <p>{tx.travelBookPriceChangedHint(formatMoney(priceChange.previousAmount, newCur), formatMoney(newTotal, newCur))}</p>
      <p className="booking-big">{formatMoney(newTotal, newCur)}</p>
      <div className="booking-actions">
        <button type="button" className="travel-primary" disabled={working} onClick={p.onContinue}>
          {tx.travelBookContinueNewPrice}
        </button>
        <button type="button" className="travel-secondary" onClick={searchAgain}>
          {tx.travelBookSearchAgain}
        </button>
      </div>
    </div>
  );
}

export function OrderPlaced({ order, total, cur, onClose, tx }: { order: TravelOrder; total: number | null; cur: string; onClose(): void; tx: TravelTexts }) {
  const held = order.status === "held";
  return (
    <div className="booking-panel" data-testid="booking-order">
      <h4>{held ? tx.travelBookHoldSuccess : tx.travelBookSuccess}</h4>
      <p>{held ? tx.travelBookHoldSuccessHint : tx.travelBookSuccessHint}</p>
      {order.bookingReference && (
        <p>
          <span className="booking-muted">{tx.travelBookPnr}</span> <strong>{order.bookingReference}</strong>
        </p>
      )}
      {order.orderId && (
        <p>
          <span className="booking-muted">{tx.travelBookOrderId}</span> <strong>{order.orderId}</strong>
        </p>
      )}
      <p className="booking-big">{formatMoney(order.totalAmount ?? total, order.currency || cur)}</p>
      {order.emailSent && (
        <p>
          <strong>{tx.travelBookEmailSent}</strong> {tx.travelBookEmailHint}
        </p>
      )}
      <button type="button" className="travel-primary" onClick={onClose}>
        {tx.travelBookDone}
      </button>
    </div>
  );
}

export function PriceConfirmed({
  prepared,
  total,
  cur,
  onBack,
  tx,
}: {
  prepared: PreparedOffer;
  total: number | null;
  cur: string;
  onBack(): void;
  tx: TravelTexts;
}) {
  return (
    <div className="booking-panel" data-testid="booking-confirmed">
      <h4>{tx.travelBookPriceConfirmed}</h4>
      <p className="booking-big">{formatMoney(prepared.totalAmount ?? total, prepared.currency || cur)}</p>
      <p>{tx.travelBookPaymentPending}</p>
      <button type="button" className="travel-secondary" onClick={onBack}>
        {tx.travelBookBack}
      </button>
    </div>
  );
}
