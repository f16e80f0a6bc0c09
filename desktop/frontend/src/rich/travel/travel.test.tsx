import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { AirlineLogo } from "./AirlineLogo";
import { TravelResultCard } from "./TravelResultCard";
import { TripPanel } from "./TripPanel";
import { brand, itinerary, payload } from "./travelFixtures";
import { formatClock, formatDuration, formatMoney } from "./travelFormat";
import { bagCounts, cleanBlurb, includeIcon, logoCandidates, offersOf } from "./travelOffers";
import { TripPanelCore, type TripPanelValue } from "./tripPanel";
import type { TravelPayload } from "./travelTypes";

function card(p: TravelPayload, locale = "en") {
  return render(<TravelResultCard payload={p} locale={locale} accessToken={null} />);
}

describe("the offers of a payload", () => {
  it("lists at most 25 of 30 itineraries", () => {
    const p = payload({ itineraries: Array.from({ length: 30 }, (_, i) => itinerary(i)) });
    expect(offersOf(p)).toHaveLength(25);
    card(p);
    expect(screen.getAllByTestId("offer-item")).toHaveLength(25);
  });

  it("makes flat offers itineraries with one fare: their fare brand or Standard, ids offer_<index> when missing", () => {
    const offers = offersOf({
      offers: [
        { price: 10, currency: "EUR" },
        { id: "off_b", fareBrand: "Light", price: 20 },
        { itineraryId: "it_c", id: "off_c", price: 30 },
      ],
    });
    expect(offers.map((o) => [o.id, o.brands.length, o.brands[0].name, o.brands[0].id])).toEqual([
      ["offer_0", 1, "Standard", "offer_0"],
      ["off_b", 1, "Light", "off_b"],
      ["it_c", 1, "Standard", "off_c"],
    ]);
    expect(offersOf({ itineraries: [], offers: [] })).toEqual([]);
  });

  it("selects the first bookable fare and offers Book for it", () => {
    const it1 = itinerary(1, { brands: [brand("fare_a", "Basic", 90), brand("off_b", "Plus", 120), brand("off_c", "Max", 150)] });
    card(payload({ itineraries: [it1] }));
    fireEvent.click(screen.getByTestId("offer-item"));
    const plus = screen.getByRole("button", { name: /PLUS/ });
    expect(plus).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "Book" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /BASIC/ }));
    expect(screen.queryByRole("button", { name: "Book" })).toBeNull();
  });
});

describe("the trip panel's formats", () => {
  it.each([
    [1234.5, "USD", "US$1,234.50"],
    [0, "USD", "US$0.00"],
    [99.999, "EUR", "EUR 100.00"],
    [Number.NaN, "USD", "—"],
    [Number.POSITIVE_INFINITY, "USD", "—"],
    [undefined, "USD", "—"],
    [1234.5, "ZZZZ", "ZZZZ 1234.50"],
    [1234.5, "XYZ", "XYZ 1234.50"],
    [1234.5, "jpy", "JPY 1,234.50"],
  ])("formatMoney(%s, %s) is %s", (amount, currency, expected) => {
    expect(formatMoney(amount, currency).replace(/\u00a0/g, " ")).toBe(expected);
  });

  it("formats without Intl's currency list, leaving unknown codes to Intl's refusal", async () => {
    const intl = Intl as { supportedValuesOf?: unknown };
    const supported = intl.supportedValuesOf;
    delete intl.supportedValuesOf;
    try {
      vi.resetModules();
      const fresh = (await import("./travelFormat")).formatMoney;
      expect([fresh(1234.5, "USD"), fresh(99.999, "EUR").replace(/\u00a0/g, " "), fresh(1234.5, "ZZZZ")]).toEqual([
        "US$1,234.50",
        "EUR 100.00",
        "ZZZZ 1234.50",
      ]);
    } finally {
      intl.supportedValuesOf = supported;
    }
  });

  it.each([
    ["2026-05-03T00:05:00", "en", "12:05 AM"],
    ["2026-05-03T00:05:00+09:00", "en", "12:05 AM"],
    ["2026-05-03T12:00:00Z", "en", "12:00 PM"],
    ["2026-05-03T23:59:00-05:00", "en", "11:59 PM"],
    ["", "en", "—"],
    ["2026-05-03T00:05:00", "es", "0:05"],
    ["2026-05-03T12:00:00Z", "es", "12:00"],
    ["2026-05-03T23:59:00-05:00", "es", "23:59"],
    ["", "es", "—"],
  ])("formatClock(%s) in %s is %s, without a change of time zone", (text, locale, expected) => {
    expect(formatClock(text, locale)).toBe(expected);
  });

  it("shows an offer's times in the interface language, in the list and in its details", () => {
    card(payload({ itineraries: [itinerary(1)] }), "es");
    expect(screen.getByTestId("offer-item").textContent).toContain("0:05 – 13:40");
    fireEvent.click(screen.getByTestId("offer-item"));
    expect(document.body.textContent).toContain("0:05 MEX → 2:10 CUN");
    expect(document.body.textContent).not.toMatch(/AM|PM/);
  });

  it.each([
    ["PT2H5M", "2h 5m"],
    ["PT2H", "2h"],
    ["PT45M", "45m"],
    ["P1DT2H", "26h"],
  ])("formatDuration(%s) is %s", (text, expected) => {
    expect(formatDuration(text)).toBe(expected);
  });

  it("turns the blurb's dashes into sentence ends", () => {
    expect(cleanBlurb("Sunny beaches — warm sea – great food. . Come")).toBe("Sunny beaches. warm sea. great food. Come");
  });
});

describe("the result card", () => {
  it.each([
    ["expensive", "Showing: most expensive", "Mostrando: más caras"],
    ["balanced", "Showing: balanced (price + duration)", "Mostrando: equilibradas (precio + duración)"],
    ["fastest", "Showing: fastest", "Mostrando: más rápidas"],
    ["whatever", "Showing: cheapest", "Mostrando: más baratas"],
  ])("shows the sort line of %s", (sort, en, es) => {
    const { unmount } = card(payload({ sort }));
    expect(screen.getByText(en)).toBeInTheDocument();
    unmount();
    card(payload({ sort }), "es");
    expect(screen.getByText(es)).toBeInTheDocument();
  });

  it("shows the heading, dates, adults, range and the cleaned blurb", () => {
    card(payload({ title: "", return: "2026-05-10", adults: 2, destinationCity: "Cancún", destinationBlurb: "Beaches — reefs" }));
    expect(screen.getByRole("heading", { name: "MEX → CUN" })).toBeInTheDocument();
    expect(screen.getByText("2026-05-03 · 2026-05-10 · 2 adult(s)")).toBeInTheDocument();
    expect(screen.getByText("Typical: US$90.00 to median US$130.00")).toBeInTheDocument();
    expect(screen.getByText("Beaches. reefs")).toBeInTheDocument();
  });

  it("closes the verdict dialog on Escape, and Escape first leaves a selected offer", () => {
    card(payload({ verdict: "wait" }));
    const verdict = screen.getByRole("button", { name: "Wait to buy" });
    fireEvent.click(verdict);
    expect(screen.getByRole("dialog")).toHaveTextContent("This price looks higher than usual.");
    fireEvent.keyDown(verdict, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();

    fireEvent.click(screen.getAllByTestId("offer-item")[0]);
    fireEvent.click(verdict);
    fireEvent.keyDown(verdict, { key: "Escape" });
    expect(screen.queryByTestId("offer-details")).toBeNull();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.keyDown(verdict, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(verdict);
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("clears the selected offer for a new search, not for the same one", () => {
    const first = payload();
    const { rerender } = card(first);
    fireEvent.click(screen.getAllByTestId("offer-item")[0]);
    rerender(<TravelResultCard payload={{ ...first, current: 99 }} locale="en" accessToken={null} />);
    expect(screen.getByTestId("offer-details")).toBeInTheDocument();
    rerender(<TravelResultCard payload={{ ...first, travel_id: "t2" }} locale="en" accessToken={null} />);
    expect(screen.queryByTestId("offer-details")).toBeNull();
    expect(screen.getByText("Showing: cheapest")).toBeInTheDocument();
  });
});

describe("the summary's bags", () => {
  it.each([
    [
      [
        { type: "carry_on", quantity: 1 },
        { type: "checked", quantity: 2 },
      ],
      [],
      { carry: 1, checked: 2 },
    ],
    [[], ["1 carry-on bag", "No checked bags"], { carry: 1, checked: 0 }],
    [[], ["Carry-on: check airline", "2 checked bags"], { carry: 0, checked: 2 }],
    [[], ["Carry-on bag included", "Checked bag included"], { carry: 1, checked: 1 }],
    [[], ["Wifi"], { carry: null, checked: null }],
  ])("counts %j with includes %j", (baggages, includes, expected) => {
    expect(bagCounts(baggages, includes)).toEqual(expected);
  });

  it("shows the bag and condition lines of the selected fare", () => {
    const it1 = itinerary(1, {
      brands: [
        brand("off_a", "Plus", 120, {
          includes: ["No checked bag"],
          baggages: [{ type: "carry_on", quantity: 1 }],
          conditions: { change: { allowed: true }, refund: { allowed: false } },
          hold: { hours: 24 },
          emissionsKg: 123.6,
        }),
      ],
    });
    card(payload({ itineraries: [it1] }));
    fireEvent.click(screen.getByTestId("offer-item"));
    const summary = screen.getByRole("region", { name: "Summary" });
    for (const line of ["Changes allowed", "Non-refundable", "Hold space for 24 hours", "Includes 1× carry-on bags", "No checked bags", "124kg CO2"]) {
      expect(within(summary).getByText(line)).toBeInTheDocument();
    }
  });

  it.each([
    ["Carry-on bag", "carry"],
    ["No checked bags", "no-checked"],
    ["Non-refundable", "no-refund"],
    ["Free Wi-Fi", "wifi"],
    ["Extra legroom", "seat"],
    ["Premium cabin", "cabin"],
    ["Snacks", "default"],
  ])("classes the include %s as %s", (text, icon) => {
    expect(includeIcon(text)).toBe(icon);
  });
});

describe("airline logos", () => {
  it("tries each candidate once and ends with two capitals when the network is blocked", () => {
    expect(logoCandidates("https://x/for-dark-background/a.svg", "https://x/for-dark-background/a.svg", "ba")).toEqual([
      "https://x/for-light-background/a.svg",
      "https://assets.duffel.com/img/airlines/for-light-background/full-color-logo/BA.svg",
      "https://pics.avs.io/64/64/BA.png",
    ]);
    expect(logoCandidates("file:///etc/passwd", "http://127.0.0.1:9000/x.png", "??")).toEqual([]);
    render(<AirlineLogo logoUrl="https://x/logo.svg" carriers={["ba"]} label="Blue Air" />);
    for (let i = 0; i < 3; i++) fireEvent.error(screen.getByRole("img"));
    expect(screen.queryByRole("img")).toBeNull();
    expect(screen.getByText("BA")).toBeInTheDocument();
  });
});

describe("Escape while booking", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  // The travel service as the page's own client reaches it; the order answers when released.
  function stubService() {
    let release: () => void = () => undefined;
    const ordered = new Promise<void>((r) => (release = r));
    const answer = (body: unknown) => ({ ok: true, status: 200, text: async () => JSON.stringify(body) });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: { method: string; body?: string }) => {
        if (url.endsWith("/flights/orders")) {
          await ordered;
          return answer({ status: "confirmed", bookingReference: "ABC123", orderId: "ord_1", totalAmount: 101, currency: "USD" });
        }
        if (url.endsWith("/prepare")) {
          const body = JSON.parse(init.body ?? "{}") as { passengers: unknown[] };
          return answer({ passengers: body.passengers, totalAmount: 101, currency: "USD", paymentAvailable: true, paymentMode: "balance" });
        }
        if (url.endsWith("/payment-session")) return answer({ totalAmount: 101, currency: "USD" });
        return answer({ passengerSlots: [{ id: "pas_1" }], price: 101, currency: "USD", airline: "Airline 1", slices: [] });
      }),
    );
    return () => release();
  }

  const type = (label: string, value: string) => {
    const field = screen.getByLabelText(label);
    fireEvent.change(field, { target: { value } });
    fireEvent.blur(field);
  };

  it("keeps the offer, the typed passenger and the paid order; after booking Escape leaves the offer again", async () => {
    const release = stubService();
    render(
      <ToastProvider>
        <TravelResultCard payload={payload()} locale="en" accessToken="tok" />
      </ToastProvider>,
    );
    fireEvent.click(screen.getAllByTestId("offer-item")[0]);
    fireEvent.click(screen.getByRole("button", { name: "Book" }));
    await screen.findByTestId("booking-form");
    type("First name", "Ana");
    fireEvent.keyDown(screen.getByLabelText("First name"), { key: "Escape" });
    expect(screen.getByTestId("offer-details")).toBeInTheDocument();
    expect(screen.getByLabelText("First name")).toHaveValue("Ana");

    type("Last name", "Ruiz");
    type("Date of birth", "1990-04-02");
    type("Email", "ana@example.com");
    type("Phone", "5512345678");
    fireEvent.click(screen.getByRole("button", { name: "Confirm price" }));
    fireEvent.click(await screen.findByRole("button", { name: /Pay and book/ }));
    fireEvent.keyDown(await screen.findByRole("button", { name: "Processing payment…" }), { key: "Escape" });
    act(() => release());
    expect(await screen.findByText("Booking confirmed")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    fireEvent.keyDown(screen.getByTestId("offer-details"), { key: "Escape" });
    expect(screen.queryByTestId("offer-details")).toBeNull();
  });

  // With a booking form open there is nothing for Escape to leave: it goes on (to stop a running answer)
  // unless the verdict's tip is open, which it closes.
  it.each([
    ["no tip open, the key goes on", false, [true]],
    ["the tip open, the key closes it and goes no further", true, []],
  ] as const)("with the booking form open and %s", async (_name, tip, reached) => {
    stubService();
    render(
      <ToastProvider>
        <TravelResultCard payload={payload({ verdict: "wait" })} locale="en" accessToken="tok" />
      </ToastProvider>,
    );
    fireEvent.click(screen.getAllByTestId("offer-item")[0]);
    fireEvent.click(screen.getByRole("button", { name: "Book" }));
    await screen.findByTestId("booking-form");
    if (tip) fireEvent.click(screen.getByRole("button", { name: "Wait to buy" }));
    const behind = vi.fn((e: KeyboardEvent) => e.key === "Escape" && !e.defaultPrevented);
    window.addEventListener("keydown", behind);
    try {
      fireEvent.keyDown(screen.getByLabelText("First name"), { key: "Escape" });
    } finally {
      window.removeEventListener("keydown", behind);
    }
    expect(behind.mock.results.map((r) => r.value)).toEqual(reached);
    expect(screen.queryByRole("dialog", { name: "Wait to buy" })).toBeNull();
    expect(screen.getByTestId("booking-form")).toBeInTheDocument();
  });
});

describe("the trip summary", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  const summary = () => within(screen.getByRole("region", { name: "Summary" }));

  it.each([
    [0.4, "Hold space for 24 minutes", "Espacio reservado por 24 minutos"],
    [0.999, "Hold space for 1 hours", "Espacio reservado por 1 horas"],
    [47.6, "Hold space for 48 hours", "Espacio reservado por 48 horas"],
    [0, "No hold window data", "Sin datos sobre retención"],
  ])("reads a hold of %s hours as %s", (hours, en, es) => {
    for (const [locale, text] of [
      ["en", en],
      ["es", es],
    ]) {
      const view = card(payload({ itineraries: [itinerary(1, { brands: [brand("off_1", "Basic", 101, { hold: { hours } })] })] }), locale);
      fireEvent.click(screen.getByTestId("offer-item"));
      expect(screen.getByText(text)).toBeInTheDocument();
      view.unmount();
    }
  });

  it("shows one total after a price change: the price the user went on with", async () => {
    const answer = (body: unknown) => ({ ok: true, status: 200, text: async () => JSON.stringify(body) });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init: { body?: string }) => {
        if (url.endsWith("/prepare")) {
          const body = JSON.parse(init.body ?? "{}") as { passengers: unknown[] };
          return answer({ passengers: body.passengers, priceChanged: true, previousAmount: 101, totalAmount: 137.5, currency: "USD" });
        }
        return answer({ passengerSlots: [{ id: "pas_1" }], price: 101, currency: "USD", airline: "Airline 1", slices: [] });
      }),
    );
    render(
      <ToastProvider>
        <TravelResultCard payload={payload({ itineraries: [itinerary(1)] })} locale="en" accessToken="tok" />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByTestId("offer-item"));
    expect(summary().getByText("US$101.00")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Book" }));
    await screen.findByTestId("booking-form");
    for (const [label, value] of [
      ["First name", "Ana"],
      ["Last name", "Ruiz"],
      ["Date of birth", "1990-04-02"],
      ["Email", "ana@example.com"],
      ["Phone", "5512345678"],
    ]) {
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
      fireEvent.blur(screen.getByLabelText(label));
    }
    fireEvent.click(screen.getByRole("button", { name: "Confirm price" }));
    fireEvent.click(await screen.findByRole("button", { name: "Continue with new price" }));
    await screen.findByTestId("booking-confirmed");
    expect(summary().getByText("US$137.50")).toBeInTheDocument();
    expect(summary().queryByText("US$101.00")).toBeNull();
  });
});

describe("the trip panel", () => {
  function panelValue(core: TripPanelCore): TripPanelValue {
    return { ...core.getState(), openPlaceholder: core.openPlaceholder, openTripResult: core.openTripResult, closePanel: core.closePanel, reset: core.reset };
  }

  it("shows the placeholder, then the result titled by the payload", () => {
    const core = new TripPanelCore();
    core.openPlaceholder("Trip");
    const { rerender } = render(<TripPanel travel={panelValue(core)} locale="es" accessToken={null} onClose={() => undefined} />);
    expect(screen.getByText(/Pregúntale a Norwenthal una ruta/)).toBeInTheDocument();
    act(() => core.openTripResult(payload({ title: "" })));
    expect(core.getState().trip?.title).toBe("MEX → CUN");
    rerender(<TripPanel travel={panelValue(core)} locale="es" accessToken={null} onClose={() => undefined} />);
    expect(screen.getByTestId("travel-result")).toBeInTheDocument();
    core.closePanel();
    expect(core.getState()).toMatchObject({ panelOpen: false, trip: { title: "MEX → CUN" } });
  });
});
