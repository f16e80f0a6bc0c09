// A travel search's result: the route, the buy-or-wait tip, the price range and the offers; an
// opened offer takes the list's place.
import { useEffect, useMemo, useRef, useState } from "react";
import { travelTexts } from "../../i18n/areas/travel";
import { useModalLayer } from "../../look/modalLayer";
import { OfferDetails } from "./OfferDetails";
import { OfferListItem } from "./OfferListItem";
import { formatMoney } from "./travelFormat";
import { cleanBlurb, offersOf, searchKey, sortOf, verdictOf, type SortKind, type Verdict } from "./travelOffers";
import type { TravelPayload } from "./travelTypes";

const isNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export interface TravelResultCardProps {
  payload: TravelPayload;
  title?: string;
  locale: string;
  accessToken: string | null;
}

export function TravelResultCard({ payload, title, locale, accessToken }: TravelResultCardProps) {
  const tx = travelTexts(locale);
  const offers = useMemo(() => offersOf(payload), [payload]);
  const currency = typeof payload.currency === "string" && payload.currency ? payload.currency : "USD";
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [tipOpen, setTipOpen] = useState(false);
  // While a fare is being booked, Escape must not leave the offer: that would drop the typed
  // passengers and, mid-payment, the order the service is placing.
  const [booking, setBooking] = useState(false);
  const tipRef = useRef<HTMLDivElement | null>(null);
  const cardRef = useRef<HTMLDivElement | null>(null);
  const key = searchKey(payload);
  useEffect(() => setSelectedId(null), [key]);
  const selected = selectedId === null ? null : (offers.find((o) => o.id === selectedId) ?? null);
  // The pressed row goes away as the offer opens: the offer's back button takes the focus it had, so
  // Escape stays the card's.
  const opened = selected !== null;
  useEffect(() => {
    const at = document.activeElement;
    if (!opened || (at && at !== document.body && !cardRef.current?.contains(at))) return;
    cardRef.current?.querySelector<HTMLElement>(".travel-back")?.focus();
  }, [opened]);

  // An opened offer or the verdict's tip is a layer beside the chat: Escape with the focus inside the card
  // leaves the offer first, then closes the tip, and goes no further (a running answer goes on). During a
  // booking the offer is not Escape's to leave: with no tip open the card is no layer, and the key goes on.
  const leavable = selected !== null && !booking;
  useModalLayer(leavable || tipOpen, cardRef, {
    modal: false,
    onEscape: () => {
      if (leavable) setSelectedId(null);
      else setTipOpen(false);
    },
  });
  useEffect(() => {
    if (!tipOpen) return;
    const onPress = (e: Event) => {
      if (!(e.target instanceof Node && tipRef.current?.contains(e.target))) setTipOpen(false);
    };
    document.addEventListener("pointerdown", onPress);
    document.addEventListener("touchstart", onPress);
    return () => {
      document.removeEventListener("pointerdown", onPress);
      document.removeEventListener("touchstart", onPress);
    };
  }, [tipOpen]);

  const verdict = verdictOf(payload.verdict);
  const verdictLabel: Record<Verdict, string> = { buy_now: tx.travelVerdictBuy, wait: tx.travelVerdictWait, unknown: tx.travelVerdictUnknown };
  const verdictHint: Record<Verdict, string> = { buy_now: tx.travelVerdictBuyHint, wait: tx.travelVerdictWaitHint, unknown: tx.travelVerdictUnknownHint };
  const sortLine: Record<SortKind, string> = {
    expensive: tx.travelSortExpensive,
    balanced: tx.travelSortBalanced,
    fastest: tx.travelSortFastest,
    cheapest: tx.travelSortCheapest,
  };
  const heading =
    (title && title !== "Trip" ? title : "") || payload.title || (payload.origin && payload.destination ? `${payload.origin} → ${payload.destination}` : "");
  const dates = [payload.depart, payload.return].filter((d): d is string => typeof d === "string" && d !== "").join(" · ");
  const adults = isNumber(payload.adults) && payload.adults > 0 ? tx.adults(payload.adults) : "";
  const subline = [dates, adults].filter(Boolean).join(" · ");
  const blurb = typeof payload.destinationBlurb === "string" ? cleanBlurb(payload.destinationBlurb) : "";

  return (
    <div className="travel-card" data-testid="travel-result" ref={cardRef}>
      <div className="travel-card-head">
        <div>
          <h3 className="travel-heading">{heading}</h3>
          {subline && <div className="travel-muted">{subline}</div>}
          {selected === null && <div className="travel-sort">{sortLine[sortOf(payload.sort)]}</div>}
        </div>
        <div className="travel-verdict-wrap" ref={tipRef}>
          <button type="button" className={`travel-verdict travel-verdict-${verdict}`} aria-expanded={tipOpen} onClick={() => setTipOpen((o) => !o)}>
            {verdictLabel[verdict]}
          </button>
          {tipOpen && (
            <div className="travel-verdict-tip" role="dialog" aria-label={verdictLabel[verdict]}>
              {verdictHint[verdict]}
            </div>
          )}
        </div>
      </div>
      {selected ? (
        <OfferDetails
          itin={selected}
          currency={currency}
          locale={locale}
          accessToken={accessToken}
          tx={tx}
          onBack={() => setSelectedId(null)}
          onBookingChange={setBooking}
        />
      ) : (
        <>
          <div className="travel-price-row">
            <span className="travel-muted">{payload.currentEstimated ? tx.travelFromThisMonth : tx.travelBestOffer}</span>
            <strong className="travel-price">{formatMoney(payload.current, currency)}</strong>
            {isNumber(payload.min) && isNumber(payload.median) && (
              <span className="travel-muted">{tx.travelTypicalRange(formatMoney(payload.min, currency), formatMoney(payload.median, currency))}</span>
            )}
          </div>
          <h4>{tx.travelOffersTitle}</h4>
          {offers.length ? (
            <ul className="travel-offers">
              {offers.map((o) => (
                <OfferListItem key={o.id} itin={o} currency={currency} locale={locale} tx={tx} onSelect={() => setSelectedId(o.id)} />
              ))}
            </ul>
          ) : (
            <p className="travel-muted">{tx.travelOffersEmpty}</p>
          )}
          {(payload.destinationCity || blurb) && (
            <div className="travel-destination">
              {payload.destinationCity && <h4>{payload.destinationCity}</h4>}
              {blurb && <p>{blurb}</p>}
            </div>
          )}
        </>
      )}
    </div>
  );
}
