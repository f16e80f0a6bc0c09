import type { TravelTexts } from "../../i18n/areas/travel";
import { AirlineLogo } from "./AirlineLogo";
import { formatClock, formatDuration, formatMoney } from "./travelFormat";
import { airlineLabel } from "./travelOffers";
import type { Itinerary } from "./travelTypes";

export function stopsText(stops: unknown, tx: TravelTexts): string {
  const n = typeof stops === "number" && Number.isFinite(stops) ? stops : 0;
  return n <= 0 ? tx.travelStopsDirect : tx.travelStopsCount(n);
}

export function OfferListItem({
  itin,
  currency,
  locale,
  tx,
  onSelect,
}: {
  itin: Itinerary;
  currency: string;
  locale: string;
  tx: TravelTexts;
  onSelect(): void;
}) {
  const label = airlineLabel(itin, tx.travelOfferAirlineUnknown);
  const facts = [stopsText(itin.stops, tx), formatDuration(itin.duration)].filter(Boolean).join(" · ");
  return (
    <li className="travel-offer">
      <button type="button" className="travel-offer-button" onClick={onSelect} data-testid="offer-item">
        <AirlineLogo logoUrl={itin.logoUrl} owner={itin.owner} carriers={itin.carriers} label={label} />
        <span className="travel-offer-main">
          <span className="travel-offer-airline">{label}</span>
          <span className="travel-offer-times">
            {formatClock(itin.departAt, locale)} – {formatClock(itin.arriveAt, locale)}
          </span>
          <span className="travel-offer-facts">{facts}</span>
          {itin.brands.length > 1 && <span className="travel-offer-fares">{tx.travelFareOptionsCount(itin.brands.length)}</span>}
        </span>
        <span className="travel-offer-side">
          <span className="travel-offer-price">{formatMoney(itin.price, itin.currency || currency)}</span>
          <span className="travel-offer-select">{tx.travelSelectFlight}</span>
        </span>
      </button>
    </li>
  );
}
