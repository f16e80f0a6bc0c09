// The booking form's sections around the passengers: the head with the offer, the chosen flights, pay now
// or hold, and the extra bags of each passenger.
import type { TravelTexts } from "../../../i18n/areas/travel";
import { formatClock, formatDateTime, formatDay, formatDuration, formatMoney } from "../travelFormat";
import type { Place, Slice } from "../travelTypes";
import { bagsFor, includedCarryOn } from "./bookingRules";
import type { BookingOffer, ChosenService } from "./bookingTypes";

function placeText(p: Place | undefined): string {
  if (!p) return "";
  if (p.name && p.iata) return `${p.name} (${p.iata})`;
  return p.name || p.iata || "";
}

export function BookingHead({
  offer,
  total,
  cur,
  locale,
  onClose,
  tx,
}: {
  offer: BookingOffer;
  total: number | null;
  cur: string;
  locale: string;
  onClose(): void;
  tx: TravelTexts;
}) {
  return (
    <header className="booking-head">
      <div>
        <h4>{tx.travelBookTitle}</h4>
        <div>
          {offer.airline} · {formatMoney(total, cur)}
        </div>
        <div className="booking-muted">
          {offer.routeOrigin} → {offer.routeDestination}
        </div>
        {offer.expiresAt && <div className="booking-muted">{tx.travelBookExpiresOn(formatDateTime(offer.expiresAt, locale))}</div>}
      </div>
      <button type="button" className="travel-secondary" onClick={onClose}>
        {tx.travelBookBack}
      </button>
    </header>
  );
}

export function SelectedFlights({ offer, tx, locale }: { offer: BookingOffer; tx: TravelTexts; locale: string }) {
  const slices: Slice[] = Array.isArray(offer.slices) ? offer.slices : [];
  return (
    <section className="booking-section">
      <h4>{tx.travelBookSelectedFlights}</h4>
      {slices.map((slice, i) => {
        const segs = Array.isArray(slice.segments) ? slice.segments : [];
        const first = segs[0];
        const last = segs[segs.length - 1];
        const stops = Math.max(0, segs.length - 1);
        return (
          <div key={slice.id ?? i} className="booking-slice">
            <div className="booking-slice-head">
              <strong>{first?.marketingCarrier?.name || offer.airline}</strong>
              <span>{formatDay(first?.departingAt, locale)}</span>
              <span>
                {formatClock(first?.departingAt, locale)} – {formatClock(last?.arrivingAt, locale)}
              </span>
              {slice.fareBrand && <span>{slice.fareBrand}</span>}
              <span>{formatDuration(slice.duration)}</span>
              <span>
                {first?.origin?.iata} – {last?.destination?.iata}
              </span>
              <span>{stops === 0 ? tx.travelBookNonstop : tx.travelBookStops(stops)}</span>
            </div>
            <ul className="booking-segments">
              {segs.map((s, j) => {
                const cabinBags = (s.baggages ?? []).filter((b) => (b.type ?? "").toLowerCase().includes("carry")).reduce((n, b) => n + (b.quantity ?? 0), 0);
                return (
                  <li key={s.id ?? j}>
                    <div>{formatDay(s.departingAt, locale)}</div>
                    <div>{tx.travelBookDepartFrom(placeText(s.origin))}</div>
                    <div className="booking-muted">{formatDuration(s.duration)}</div>
                    <div>{formatDay(s.arrivingAt, locale)}</div>
                    <div>{tx.travelBookArriveAt(placeText(s.destination))}</div>
                    <div className="booking-muted">{[s.cabin, s.flightNumber, s.aircraft].filter(Boolean).join(" · ")}</div>
                    {s.operatingCarrier?.name && <div className="booking-muted">{tx.travelOperatedBy(s.operatingCarrier.name)}</div>}
                    {cabinBags > 0 && <div className="booking-muted">{tx.travelBookBagsIncluded(cabinBags)}</div>}
                  </li>
                );
              })}
            </ul>
          </div>
        );
      })}
    </section>
  );
}

export function PayOrHoldSection({
  holding,
  hours,
  minutes,
  onPay,
  onHold,
  tx,
}: {
  holding: boolean;
  hours: number | null;
  minutes: number | null;
  onPay(): void;
  onHold(): void;
  tx: TravelTexts;
}) {
  return (
    <section className="booking-section">
      <h4>{tx.travelBookPayOrHold}</h4>
      <p className="booking-muted">{tx.travelBookPayOrHoldHint}</p>
      <label className="booking-choice">
        <input type="radio" name="pay-or-hold" checked={!holding} onChange={onPay} />
        <span>
          <strong>{tx.travelBookPayNowOption}</strong> <span className="booking-muted">{tx.travelBookPayNowHint}</span>
        </span>
      </label>
      {hours !== null ? (
        <label className="booking-choice">
          <input type="radio" name="pay-or-hold" checked={holding} onChange={onHold} />
          <span>
            <strong>{tx.travelBookHoldOption}</strong>{" "}
            <span className="booking-muted">{minutes !== null ? tx.holdPayWithinMinutes(minutes) : tx.travelBookHoldHint(hours)}</span>
          </span>
        </label>
      ) : (
        <p className="booking-muted">{tx.travelBookHoldUnavailable}</p>
      )}
    </section>
  );
}

export function ExtrasSection(p: {
  offer: BookingOffer;
  passengers: { key: string; id: string }[];
  holding: boolean;
  extras: ChosenService[];
  onToggle(id: string): void;
  cur: string;
  tx: TravelTexts;
}) {
  const { offer, holding, extras, cur, tx } = p;
  const carryOn = includedCarryOn(offer);
  return (
    <section className="booking-section">
      <h4>{tx.travelBookExtras}</h4>
      {holding ? (
        <p className="booking-muted">{tx.travelBookExtrasHoldDisabled}</p>
      ) : (
        p.passengers.map((field, i) => {
          const bags = bagsFor(offer, field.id);
          return (
            <div key={field.key} className="booking-extras">
              <div>{`${tx.travelBookPassenger} ${i + 1}`}</div>
              {carryOn > 0 && <div className="booking-muted">{tx.travelBookBagsIncluded(carryOn)}</div>}
              {bags.length ? (
                bags.map((bag) => (
                  <label key={bag.id} className="booking-choice">
                    <input type="checkbox" checked={extras.some((e) => e.id === bag.id)} onChange={() => p.onToggle(bag.id)} />
                    {`${bag.metadata?.type || tx.extraBag} · ${formatMoney(bag.totalAmount, bag.currency || cur)}`}
                  </label>
                ))
              ) : (
                <p className="booking-muted">{tx.travelBookBagsExtraUnavailable}</p>
              )}
              <p className="booking-muted">{tx.travelBookSeatsUnavailable}</p>
            </div>
          );
        })
      )}
    </section>
  );
}
