import { Armchair, BadgeCheck, Ban, Briefcase, Clock, Leaf, Luggage, Plug, RefreshCw, Wifi, type LucideIcon } from "lucide-react";
import type { TravelTexts } from "../../i18n/areas/travel";
import { CarrierLogo } from "./AirlineLogo";
import { formatMoney } from "./travelFormat";
import { bagCounts, includeIcon, partialOperators, sellerOf, type IncludeIcon } from "./travelOffers";
import type { FareBrand, Itinerary } from "./travelTypes";
import type { ConfirmedTotal } from "./booking/bookingTypes";

export const INCLUDE_ICONS: Record<IncludeIcon, LucideIcon> = {
  carry: Briefcase,
  "no-checked": Ban,
  checked: Luggage,
  "no-refund": Ban,
  refund: BadgeCheck,
  "no-change": Ban,
  change: RefreshCw,
  wifi: Wifi,
  power: Plug,
  seat: Armchair,
  cabin: Armchair,
  default: BadgeCheck,
};

export function IncludeLine({ text }: { text: string }) {
  const Icon = INCLUDE_ICONS[includeIcon(text)];
  return (
    <li className="travel-include">
      <Icon size={14} aria-hidden="true" /> {text}
    </li>
  );
}

function allowedText(allowed: unknown, yes: string, no: string, none: string): string {
  return allowed === true ? yes : allowed === false ? no : none;
}

export function bagLines(brand: FareBrand | undefined, tx: TravelTexts): [string, string] {
  const bags = bagCounts(brand?.baggages, brand?.includes);
  const carry = bags.carry === null ? tx.travelSummaryNoCarryData : bags.carry > 0 ? tx.travelSummaryCarryOn(bags.carry) : tx.travelSummaryNoCarry;
  const checked = bags.checked === null ? tx.travelSummaryNoCheckedData : bags.checked > 0 ? tx.travelSummaryChecked(bags.checked) : tx.travelSummaryNoChecked;
  return [carry, checked];
}

/** The hold window as a user reads it: whole minutes under an hour, else whole hours. */
export function holdText(hours: unknown, tx: TravelTexts): string {
  if (typeof hours !== "number" || !Number.isFinite(hours) || hours <= 0) return tx.travelSummaryNoHoldData;
  const minutes = Math.max(1, Math.round(hours * 60));
  return minutes < 60 ? tx.holdMinutes(minutes) : tx.travelSummaryHold(Math.round(hours));
}

export function OfferSummary({
  itin,
  brand,
  currency,
  tx,
  bookable,
  onBook,
  confirmed = null,
}: {
  itin: Itinerary;
  brand: FareBrand | undefined;
  currency: string;
  tx: TravelTexts;
  bookable: boolean;
  onBook(): void;
  /** A price the booking confirmed: once there is one, it is the summary's only total. */
  confirmed?: ConfirmedTotal | null;
}) {
  const seller = sellerOf(itin, brand, tx.travelOfferAirlineUnknown);
  const operators = partialOperators(itin, seller.name ?? "");
  const [carry, checked] = bagLines(brand, tx);
  const lines: [LucideIcon, string][] = [
    [RefreshCw, allowedText(brand?.conditions?.change?.allowed, tx.travelSummaryChangeAllowed, tx.travelSummaryNoChanges, tx.travelSummaryNoChangeData)],
    [BadgeCheck, allowedText(brand?.conditions?.refund?.allowed, tx.travelSummaryRefundAllowed, tx.travelSummaryNoRefunds, tx.travelSummaryNoRefundData)],
    [Clock, holdText(brand?.hold?.hours, tx)],
    [Briefcase, carry],
    [Luggage, checked],
  ];
  if (typeof brand?.emissionsKg === "number" && Number.isFinite(brand.emissionsKg)) lines.push([Leaf, tx.travelSummaryCo2(Math.round(brand.emissionsKg))]);
  const price = confirmed ? confirmed.amount : (brand?.price ?? itin.price);
  const cur = (confirmed ? confirmed.currency : "") || brand?.currency || itin.currency || currency;
  return (
    <section className="travel-summary" aria-label={tx.travelSummaryTitle}>
      <h4>{tx.travelSummaryTitle}</h4>
      <div className="travel-summary-seller">
        <span className="travel-muted">{tx.travelSummarySoldBy}</span>
        <CarrierLogo carrier={seller} size={20} /> <span>{seller.name || seller.iata}</span>
      </div>
      {operators.length > 0 && (
        <div className="travel-summary-seller">
          <span className="travel-muted">{tx.travelSummaryOperatedBy}</span>
          {operators.map((op) => (
            <span key={op.name} className="travel-summary-operator">
              <CarrierLogo carrier={op} size={20} /> {op.name}
            </span>
          ))}
        </div>
      )}
      <ul className="travel-summary-lines">
        {lines.map(([Icon, line]) => (
          <li key={line}>
            <Icon size={14} aria-hidden="true" /> {line}
          </li>
        ))}
      </ul>
      <div className="travel-summary-total">
        <span>{tx.travelSummaryTotal}</span>
        <strong>{formatMoney(price, cur)}</strong>
      </div>
      {bookable && (
        <button type="button" className="travel-primary" onClick={onBook}>
          {tx.travelBook}
        </button>
      )}
    </section>
  );
}
