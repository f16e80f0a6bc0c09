// One offer opened: its itinerary, its fares as cards, the summary of the selected fare, and the
// booking form of a bookable fare below it.
import { lazy, Suspense, useEffect, useState } from "react";
import type { TravelTexts } from "../../i18n/areas/travel";
import { AirlineLogo } from "./AirlineLogo";
import { OfferSummary, IncludeLine } from "./OfferSummary";
import type { ConfirmedTotal } from "./booking/bookingTypes";
import { stopsText } from "./OfferListItem";
import { formatClock, formatDuration, formatMoney } from "./travelFormat";
import { airlineLabel, brandTitle, initialBrandIndex, isBookableId } from "./travelOffers";
import type { FareBrand, Itinerary, Segment } from "./travelTypes";

// The form, its country list and its date pickers load when the user books.
const PassengerBookingForm = lazy(async () => ({ default: (await import("./booking/PassengerBookingForm")).PassengerBookingForm }));

export function FareBrandCard({
  brand,
  currency,
  tx,
  selected,
  onSelect,
}: {
  brand: FareBrand;
  currency: string;
  tx: TravelTexts;
  selected: boolean;
  onSelect(): void;
}) {
  const includes = Array.isArray(brand.includes) ? brand.includes.filter((s): s is string => typeof s === "string" && s !== "") : [];
  return (
    <button type="button" className={`travel-brand${selected ? " travel-brand-selected" : ""}`} aria-pressed={selected} onClick={onSelect}>
      <span className="travel-brand-name">{brandTitle(brand, tx.fare)}</span>
      <span className="travel-brand-price">{formatMoney(brand.price, brand.currency || currency)}</span>
      {includes.length ? (
        <ul className="travel-includes">
          {includes.map((line) => (
            <IncludeLine key={line} text={line} />
          ))}
        </ul>
      ) : (
        <span className="travel-muted">{tx.travelBrandIncludesEmpty}</span>
      )}
    </button>
  );
}

function SegmentLine({ segment, locale, tx }: { segment: Segment; locale: string; tx: TravelTexts }) {
  const time = (t: string | undefined) => (t ? formatClock(t, locale) : "—");
  const place = (p: Segment["origin"]) => p?.iata || p?.name || "";
  const facts = [
    formatDuration(segment.duration),
    segment.flightNumber,
    segment.marketingCarrier?.name,
    segment.operatedByOther && segment.operatingCarrier?.name ? tx.travelOperatedBy(segment.operatingCarrier.name) : "",
    segment.aircraft,
    segment.cabin,
  ].filter(Boolean);
  return (
    <li className="travel-segment">
      <span>
        {time(segment.departingAt)} {place(segment.origin)} → {time(segment.arrivingAt)} {place(segment.destination)}
      </span>
      <span className="travel-muted">{facts.join(" · ")}</span>
    </li>
  );
}

export interface OfferDetailsProps {
  itin: Itinerary;
  currency: string;
  locale: string;
  accessToken: string | null;
  tx: TravelTexts;
  onBack(): void;
  /** Told whether the booking form is open (and false when the offer closes). */
  onBookingChange?(booking: boolean): void;
}

export function OfferDetails({ itin, currency, locale, accessToken, tx, onBack, onBookingChange }: OfferDetailsProps) {
  const [brandIndex, setBrandIndex] = useState(() => initialBrandIndex(itin.brands));
  const [booking, setBooking] = useState(false);
  const [confirmed, setConfirmed] = useState<ConfirmedTotal | null>(null);
  useEffect(() => {
    setBrandIndex(initialBrandIndex(itin.brands));
    setBooking(false);
  }, [itin]);
  useEffect(() => onBookingChange?.(booking), [booking, onBookingChange]);
  useEffect(() => () => onBookingChange?.(false), [onBookingChange]);
  const brand = itin.brands[brandIndex];
  const offerId = isBookableId(brand?.id) ? brand.id : null;
  // A price confirmed by the booking holds for that fare while its form is open.
  useEffect(() => setConfirmed(null), [offerId, booking]);
  const label = airlineLabel(itin, tx.travelOfferAirlineUnknown);
  const slices = Array.isArray(itin.slices) ? itin.slices : [];
  return (
    <div className="travel-details" data-testid="offer-details">
      <button type="button" className="travel-back" onClick={onBack}>
        ← {tx.travelBackToOffers}
      </button>
      <header className="travel-details-head">
        <AirlineLogo logoUrl={itin.logoUrl} owner={itin.owner} carriers={itin.carriers} label={label} size={36} />
        <div>
          <div className="travel-offer-airline">{label}</div>
          <div>
            {formatClock(itin.departAt, locale)} – {formatClock(itin.arriveAt, locale)}
          </div>
          <div className="travel-muted">{[stopsText(itin.stops, tx), formatDuration(itin.duration)].filter(Boolean).join(" · ")}</div>
        </div>
        <div className="travel-details-price">
          <span className="travel-muted">{tx.travelFromPrice}</span>
          <strong>{formatMoney(brand?.price ?? itin.price, brand?.currency || itin.currency || currency)}</strong>
        </div>
      </header>
      <section>
        <h4>{tx.travelItineraryTitle}</h4>
        {slices.length ? (
          slices.map((slice, i) => (
            <div key={slice.id ?? i} className="travel-slice">
              {slices.length > 1 && <div className="travel-slice-label">{i === 0 ? tx.travelOutbound : tx.travelReturnLeg}</div>}
              <ul>
                {(Array.isArray(slice.segments) ? slice.segments : []).map((s, j) => (
                  <SegmentLine key={s.id ?? j} segment={s} locale={locale} tx={tx} />
                ))}
              </ul>
            </div>
          ))
        ) : (
          <p className="travel-muted">{tx.travelOffersEmpty}</p>
        )}
      </section>
      <section>
        <h4>{tx.travelFareBrandsTitle}</h4>
        <div className="travel-brands">
          {itin.brands.map((b, i) => (
            <FareBrandCard
              key={b.id ?? i}
              brand={b}
              currency={itin.currency || currency}
              tx={tx}
              selected={i === brandIndex}
              onSelect={() => setBrandIndex(i)}
            />
          ))}
        </div>
      </section>
      <OfferSummary
        itin={itin}
        brand={brand}
        currency={currency}
        tx={tx}
        bookable={offerId !== null && !booking}
        onBook={() => setBooking(true)}
        confirmed={confirmed}
      />
      {booking && offerId && (
        <Suspense fallback={<p className="travel-muted">{tx.travelBookLoading}</p>}>
          <PassengerBookingForm
            offerId={offerId}
            currency={brand?.currency || itin.currency || currency}
            accessToken={accessToken}
            locale={locale}
            onClose={() => setBooking(false)}
            onPriceChanged={setConfirmed}
            onSearchAgain={() => {
              setBooking(false);
              onBack();
            }}
          />
        </Suspense>
      )}
    </div>
  );
}
