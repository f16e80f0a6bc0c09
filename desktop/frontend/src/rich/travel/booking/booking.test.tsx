import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ToastProvider } from "../../../look/toast/ToastProvider";
import { frontendText } from "../../../test/frontendFiles.mjs";
import { recordToasts } from "../../../test/toastLog";
import { travelTexts } from "../../../i18n/areas/travel";
import type { BookingOffer, PassengerForm } from "./bookingTypes";
import { cleanPassenger, emptyPassenger, expectedAmount, holdHours, idempotencyKey } from "./bookingRules";
import { CardAdapterContext, type CardPaymentAdapter } from "./cardAdapter";
import { ExtrasSection, PayOrHoldSection } from "./BookingSections";
import { phoneListPlace } from "./fields";
import { PassengerBookingForm } from "./PassengerBookingForm";
import { TravelHttpError, isOfferExpired, type TravelClient } from "./travelClient";

function offer(extra: Partial<BookingOffer> = {}): BookingOffer {
  return {
    passengerSlots: [{ id: "pas_1" }],
    price: 100,
    currency: "USD",
    airline: "Zed Air",
    routeOrigin: "MEX",
    routeDestination: "CUN",
    slices: [{ segments: [{ departingAt: "2026-05-03T00:05:00", arrivingAt: "2026-05-03T02:10:00", origin: { iata: "MEX" }, destination: { iata: "CUN" } }] }],
    availableServices: {
      baggage: [
        { id: "bag_a", totalAmount: "0.10", currency: "USD", metadata: { type: "checked" } },
        { id: "bag_b", totalAmount: 0.2, currency: "USD", passengerIds: ["pas_1"] },
        { id: "bag_other", totalAmount: 5, currency: "USD", passengerIds: ["pas_9"] },
      ],
    },
    hold: { requiresInstantPayment: false, hours: 0.4 },
    ...extra,
  };
}

function fakeClient(over: Partial<Record<keyof TravelClient, unknown>> = {}) {
  return {
    getOffer: vi.fn(async () => offer()),
    prepareOffer: vi.fn(async (_t: string | null, _id: string, body: { passengers: unknown[] }) => ({
      passengers: body.passengers,
      priceChanged: false,
      totalAmount: 100,
      currency: "USD",
      paymentAvailable: true,
      paymentMode: "balance",
    })),
    paymentSession: vi.fn(async () => ({ totalAmount: 100, currency: "USD", clientKey: "ck_test" })),
    createOrder: vi.fn(async (_t: string | null, body: { orderType: string }) => ({
      status: body.orderType === "hold" ? "held" : "confirmed",
      bookingReference: "ABC123",
      orderId: "ord_1",
      totalAmount: 100,
      currency: "USD",
    })),
    ...over,
  } as unknown as TravelClient & Record<keyof TravelClient, ReturnType<typeof vi.fn>>;
}

function fakeCard(status = "ready_for_payment") {
  const sessions: unknown[] = [];
  let mounted = false;
  const adapter: CardPaymentAdapter = {
    mount: (_host, options) => {
      mounted = true;
      options.onValidity(true);
      return { isValid: () => true, createTemporaryCard: async () => ({ id: "tcd_1" }), unmount: () => undefined };
    },
    createThreeDSecureSession: async (request) => {
      sessions.push(request);
      return { id: "3ds_1", status };
    },
  };
  // The pay button is drawn a moment before the effect that mounts the card form runs; a click in
  // between is told to enter card details, so a test waits for the form as a user waits for the frame.
  const ready = () => waitFor(() => expect(mounted).toBe(true));
  return { adapter, sessions, ready };
}

function show(client: TravelClient, card?: CardPaymentAdapter, token: string | null = "tok") {
  return render(
    <ToastProvider>
      <CardAdapterContext.Provider value={card ?? null}>
        <PassengerBookingForm offerId="off_0000123456789abc" currency="USD" accessToken={token} locale="en" onClose={() => undefined} client={client} />
      </CardAdapterContext.Provider>
    </ToastProvider>,
  );
}

function type(label: string, value: string) {
  const field = screen.getByLabelText(label);
  fireEvent.change(field, { target: { value } });
  fireEvent.blur(field);
}

async function fillPassenger(values: Partial<Record<"first" | "last" | "born" | "email" | "phone", string>> = {}) {
  await screen.findByTestId("booking-form");
  type("First name", values.first ?? "Ana");
  type("Last name", values.last ?? "Ruiz");
  type("Date of birth", values.born ?? "1990-04-02");
  type("Email", values.email ?? "ana@example.com");
  type("Phone", values.phone ?? "5512345678");
}

const submit = () => fireEvent.click(screen.getByRole("button", { name: /Confirm price|Hold order|Confirming/ }));

describe("the booking rules", () => {
  it.each([
    [{ requiresInstantPayment: false, hours: 0.4 }, 1],
    [{ requiresInstantPayment: false, hours: 47.6 }, 48],
    [{ requiresInstantPayment: false, expiresAt: "2026-05-01T00:00:00Z" }, 1],
    [{ requiresInstantPayment: true, hours: 24 }, null],
    [{ requiresInstantPayment: false }, null],
    [null, null],
  ])("holds %j for %s hours", (hold, hours) => {
    expect(holdHours({ hold })).toBe(hours);
  });

  it.each([
    [new TravelHttpError("x", 404, null), true],
    [new TravelHttpError("x", 410, { detail: { error: "offer_expired" } }), true],
    [new TravelHttpError("Offer Not Found", 400, { detail: "Offer Not Found" }), true],
    [new TravelHttpError("x", 400, { detail: "The offer has EXPIRED" }), true],
    [new TravelHttpError("x", 500, { detail: "server" }), false],
    [new Error("not found"), false],
  ])("reads %s as expired: %s", (err, expired) => {
    expect(isOfferExpired(err)).toBe(expired);
  });

  it("drops a passport with only its number unless documents are required, and trims the rest", () => {
    const p: PassengerForm = {
      ...emptyPassenger("pas_1"),
      givenName: " Ana ",
      email: " a@b.co ",
      passport: { issuingCountryCode: "", number: "X1", expiresOn: "" },
    };
    expect(cleanPassenger(p, false)).not.toHaveProperty("passport");
    expect(cleanPassenger(p, false)).toMatchObject({ givenName: "Ana", email: "a@b.co" });
    expect(cleanPassenger(p, true).passport).toEqual({ issuingCountryCode: "", number: "X1", expiresOn: "" });
    const full = { ...p, passport: { issuingCountryCode: "mx", number: " X1 ", expiresOn: "2030-01-01" } };
    expect(cleanPassenger(full, false).passport).toEqual({ issuingCountryCode: "MX", number: "X1", expiresOn: "2030-01-01" });
  });

  it("sums extras in minor units: 100.00 + 0.10 + 0.20 expects exactly 100.3", () => {
    const o = offer();
    expect(
      expectedAmount(o, [
        { id: "bag_a", quantity: 1 },
        { id: "bag_b", quantity: 1 },
      ]),
    ).toBe(100.3);
    expect(expectedAmount({ ...o, price: "1000", currency: "JPY" }, [])).toBe(1000);
    expect(idempotencyKey("a:b:c", "off_0000123456789abc")).toBe("abc-123456789abc");
  });

  it.each([
    ["up", 500, 700, true],
    ["up", 100, 700, false],
    ["up", 100, 50, true],
    ["down", 500, 700, false],
    ["down", 500, 100, true],
    ["down", 50, 100, false],
    ["auto", 220, 700, true],
    ["auto", 219, 700, false],
    ["auto", 150, 100, true],
  ] as const)("opens the phone list %s with %i px above and %i px below: upwards %s", (placement, above, below, up) => {
    const height = above + 40 + below;
    const placed = phoneListPlace({ top: above, bottom: above + 40, left: -20, width: 180 }, placement, { width: 800, height });
    expect(placed.up).toBe(up);
    expect(placed.width).toBe(240);
    expect(placed.left).toBe(8);
    expect(placed.top).toBeGreaterThanOrEqual(8);
    if (height >= 236) expect(placed.top + 220).toBeLessThanOrEqual(height - 8);
    expect(placed.top).toBe(Math.max(8, Math.min(up ? above - 4 - 220 : above + 44, height - 228)));
  });
});

describe("the passenger form", () => {
  it("asks to log in without a token and loads nothing", async () => {
    const toasts = recordToasts();
    const client = fakeClient();
    show(client, undefined, null);
    // A toast drops its closing full stop.
    await waitFor(() => expect(toasts.seen).toEqual([{ text: "Log in to book this flight", tone: "error" }]));
    expect(client.getOffer).not.toHaveBeenCalled();
  });

  it("shows the expired view for a 404 on the offer", async () => {
    const client = fakeClient({ getOffer: vi.fn(async () => Promise.reject(new TravelHttpError("travel /x failed (404)", 404, null))) });
    show(client);
    expect(await screen.findByTestId("booking-expired")).toHaveTextContent("This offer expired or is unavailable. Search again.");
  });

  it("offers a hold of 0.4 hours as its minutes, 2.6 hours as 3, none for instant payment", async () => {
    const { unmount } = show(fakeClient());
    expect(await screen.findByText("Hold this fare and pay within 24 minutes")).toBeInTheDocument();
    unmount();
    const longer = show(fakeClient({ getOffer: vi.fn(async () => offer({ hold: { requiresInstantPayment: false, hours: 2.6 } })) }));
    expect(await screen.findByText("Hold this fare and pay within 3 hours")).toBeInTheDocument();
    longer.unmount();
    show(fakeClient({ getOffer: vi.fn(async () => offer({ hold: { requiresInstantPayment: true, hours: 24 } })) }));
    expect(await screen.findByText("Hold is not available for this fare — pay now to book.")).toBeInTheDocument();
  });

  it("checks the required, e-mail and phone rules on submit and then on every change", async () => {
    const client = fakeClient();
    show(client);
    await screen.findByTestId("booking-form");
    submit();
    expect(await screen.findAllByText("This field is required")).toHaveLength(5);
    type("Email", "ana@example");
    type("Phone", "55 12");
    expect(await screen.findByText("Enter a valid email")).toBeInTheDocument();
    expect(screen.getByText("Enter a valid phone number")).toBeInTheDocument();
    type("Email", "ana@example.com");
    await waitFor(() => expect(screen.queryByText("Enter a valid email")).toBeNull());
    expect(client.prepareOffer).not.toHaveBeenCalled();
  });

  it("lists only this passenger's bags, clears them when holding, and labels the submit", async () => {
    show(fakeClient());
    await screen.findByTestId("booking-form");
    expect(screen.getByLabelText("checked · US$0.10")).toBeInTheDocument();
    expect(screen.queryByText(/US\$5\.00/)).toBeNull();
    fireEvent.click(screen.getByLabelText("Extra bag · US$0.20"));
    expect(screen.getByText("Zed Air · US$100.20")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Confirm price" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /Hold order/ }));
    expect(screen.getByText("Extras are not available while holding an order.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Hold order" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /Pay now/ }));
    expect(screen.getByLabelText("Extra bag · US$0.20")).not.toBeChecked();
  });

  it("sends the exact total with its extras, then pays from the balance", async () => {
    let release: () => void = () => undefined;
    const client = fakeClient();
    const prepare = client.prepareOffer.getMockImplementation() as (...args: unknown[]) => Promise<Record<string, unknown>>;
    client.prepareOffer.mockImplementation((...args: unknown[]) => new Promise((r) => (release = () => r(prepare(...args)))));
    show(client);
    await fillPassenger();
    fireEvent.click(screen.getByLabelText("checked · US$0.10"));
    fireEvent.click(screen.getByLabelText("Extra bag · US$0.20"));
    submit();
    expect(await screen.findByRole("button", { name: "Confirming your price…" })).toBeDisabled();
    release();
    const body = client.prepareOffer.mock.calls[0][2];
    expect(body.expectedAmount).toBe(100.3);
    expect(body.services).toEqual([
      { id: "bag_a", quantity: 1 },
      { id: "bag_b", quantity: 1 },
    ]);
    expect(body.passengers[0]).not.toHaveProperty("passport");
    fireEvent.click(await screen.findByRole("button", { name: /Pay and book · US\$100\.00/ }));
    expect(await screen.findByText("Booking confirmed")).toBeInTheDocument();
    expect(client.createOrder.mock.calls[0][1]).toMatchObject({ orderType: "instant", payment: { type: "balance" }, services: body.services });
    expect(client.paymentSession.mock.calls[0][2]).toEqual({ services: body.services });
  });

  it("goes straight to payment for a price change without a numeric previous amount", async () => {
    const client = fakeClient();
    const prepare = client.prepareOffer.getMockImplementation() as (...args: unknown[]) => Promise<Record<string, unknown>>;
    client.prepareOffer.mockImplementation(async (...args: unknown[]) => ({ ...(await prepare(...args)), priceChanged: true, previousAmount: "90" }));
    show(client);
    await fillPassenger();
    submit();
    expect(await screen.findByTestId("booking-payment")).toBeInTheDocument();
    expect(screen.queryByText("The price changed")).toBeNull();
  });

  it("holds a fare after a price change and shows the held order", async () => {
    const client = fakeClient();
    const prepare = client.prepareOffer.getMockImplementation() as (...args: unknown[]) => Promise<Record<string, unknown>>;
    client.prepareOffer.mockImplementation(async (...args: unknown[]) => ({
      ...(await prepare(...args)),
      priceChanged: true,
      previousAmount: 90,
      totalAmount: 100,
    }));
    show(client);
    await fillPassenger();
    fireEvent.click(screen.getByRole("radio", { name: /Hold order/ }));
    submit();
    expect(await screen.findByText("Was US$90.00 — now US$100.00. You can continue with the new total or search again.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Continue with new price" }));
    expect(await screen.findByText("Fare held")).toBeInTheDocument();
    expect(client.createOrder.mock.calls[0][1]).toMatchObject({ offerId: "off_0000123456789abc", orderType: "hold" });
    expect(client.prepareOffer.mock.calls[0][2]).not.toHaveProperty("services");
  });
});

describe("a renewed token", () => {
  it("keeps the typed passenger, the payment panel and the confirmed order; later requests carry the new token", async () => {
    const client = fakeClient();
    const view = (token: string) => (
      <ToastProvider>
        <PassengerBookingForm offerId="off_0000123456789abc" currency="USD" accessToken={token} locale="en" onClose={() => undefined} client={client} />
      </ToastProvider>
    );
    const { rerender } = render(view("tok"));
    await fillPassenger();
    rerender(view("tok2"));
    expect(screen.getByLabelText("First name")).toHaveValue("Ana");
    submit();
    await screen.findByRole("button", { name: /Pay and book/ });
    rerender(view("tok3"));
    fireEvent.click(screen.getByRole("button", { name: /Pay and book/ }));
    expect(await screen.findByText("Booking confirmed")).toBeInTheDocument();
    rerender(view("tok4"));
    expect(screen.getByText("Booking confirmed")).toBeInTheDocument();
    expect(client.getOffer).toHaveBeenCalledTimes(1);
    expect(client.paymentSession).toHaveBeenCalledTimes(1);
    expect(client.prepareOffer.mock.calls[0][0]).toBe("tok2");
    expect(client.createOrder.mock.calls.map((c) => c[0])).toEqual(["tok3"]);
  });
});

describe("card payment", () => {
  function cardClient() {
    const client = fakeClient();
    const prepare = client.prepareOffer.getMockImplementation() as (...args: unknown[]) => Promise<Record<string, unknown>>;
    client.prepareOffer.mockImplementation(async (...args: unknown[]) => ({ ...(await prepare(...args)), paymentMode: "card" }));
    return client;
  }

  it("says card payment is not available in a build without the card frame, in the view and on pay", async () => {
    const client = cardClient();
    show(client);
    await fillPassenger();
    submit();
    const pay = await screen.findByRole("button", { name: /Pay and book/ });
    const unavailable = "Card payment is not available in this build, and this fare can only be paid by card.";
    expect(within(screen.getByTestId("booking-payment")).getByRole("alert")).toHaveTextContent(unavailable);
    expect(screen.queryByTestId("card-form-host")).toBeNull();
    fireEvent.click(pay);
    // The toast, which drops a closing full stop.
    expect(await screen.findByText(unavailable.replace(/\.$/, ""))).toBeInTheDocument();
    expect(screen.queryByText("Enter valid card details to continue")).toBeNull();
    expect(client.createOrder).not.toHaveBeenCalled();
  });

  it.each([
    ["a card fare without the card frame", "card", false, true],
    ["a card fare with the card frame", "card", true, false],
    ["a balance fare without the card frame", "balance", false, false],
    ["a fare that does not say how it is paid", undefined, false, false],
  ] as const)("%s: the form says card payment is not available before the passenger is typed in: %s %s → %s", async (_name, paymentMode, framed, said) => {
    const client = fakeClient({ getOffer: vi.fn(async () => offer({ paymentMode, hold: { requiresInstantPayment: true } })) });
    show(client, framed ? fakeCard().adapter : undefined);
    const form = await screen.findByTestId("booking-form");
    const notice = screen.queryByTestId("booking-card-unavailable");
    expect(notice?.textContent ?? null).toBe(said ? "Card payment is not available in this build, and this fare can only be paid by card." : null);
    if (notice) {
      // Before the first passenger field, and paying now is not offered.
      expect(notice.compareDocumentPosition(within(form).getByLabelText("First name")) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
      await fillPassenger();
      expect(screen.getByRole("button", { name: "Confirm price" })).toBeDisabled();
      expect(client.prepareOffer).not.toHaveBeenCalled();
    } else {
      expect(screen.getByRole("button", { name: "Confirm price" })).toBeEnabled();
    }
  });

  it("a card fare that may be held can still be held without the card frame", async () => {
    const client = fakeClient({ getOffer: vi.fn(async () => offer({ paymentMode: "card" })) });
    show(client);
    await fillPassenger();
    expect(screen.getByRole("button", { name: "Confirm price" })).toBeDisabled();
    fireEvent.click(screen.getByRole("radio", { name: /Hold order/ }));
    submit();
    expect(await screen.findByText("Fare held")).toBeInTheDocument();
  });

  it("places no order when 3-D Secure ends in another status", async () => {
    const client = cardClient();
    const card = fakeCard("requires_action");
    show(client, card.adapter);
    await fillPassenger();
    submit();
    const pay = await screen.findByRole("button", { name: /Pay and book/ });
    await card.ready();
    fireEvent.click(pay);
    expect(await screen.findByText("Card authentication (3-D Secure) did not complete. Try another card")).toBeInTheDocument();
    expect(client.createOrder).not.toHaveBeenCalled();
  });

  it("authenticates the order's extras and sends one key on every attempt", async () => {
    const client = cardClient();
    client.createOrder.mockRejectedValueOnce(new TravelHttpError("card declined", 402, { detail: "card declined" }));
    const card = fakeCard();
    show(client, card.adapter);
    await fillPassenger();
    fireEvent.click(screen.getByLabelText("Extra bag · US$0.20"));
    submit();
    const pay = await screen.findByRole("button", { name: /Pay and book/ });
    await card.ready();
    fireEvent.click(pay);
    expect(await screen.findByText("card declined")).toBeInTheDocument();
    fireEvent.click(await screen.findByRole("button", { name: /Pay and book/ }));
    expect(await screen.findByText("Booking confirmed")).toBeInTheDocument();
    expect(card.sessions[0]).toEqual({
      clientKey: "ck_test",
      cardId: "tcd_1",
      resourceId: "off_0000123456789abc",
      services: [{ id: "bag_b", quantity: 1 }],
      customerPresent: true,
    });
    const [first, second] = client.createOrder.mock.calls.map((c) => c[1]);
    expect(first.idempotencyKey).toMatch(/^[^:]+-123456789abc$/);
    expect(second.idempotencyKey).toBe(first.idempotencyKey);
    expect(second).toMatchObject({ payment: { type: "card", threeDSecureSessionId: "3ds_1" }, services: [{ id: "bag_b", quantity: 1 }] });
  });
});

describe("the booking's choices", () => {
  const tx = travelTexts("en");
  const none = () => undefined;
  it.each([
    [
      "the extras' checkboxes",
      "checkbox",
      <ExtrasSection offer={offer()} passengers={[{ key: "k1", id: "pas_1" }]} holding={false} extras={[]} onToggle={none} cur="USD" tx={tx} />,
    ],
    ["the pay-or-hold radios", "radio", <PayOrHoldSection holding={false} hours={2} minutes={null} onPay={none} onHold={none} tx={tx} />],
  ] as const)("%s are each a target of at least 24 by 24 px that the row does not shrink", (_name, role, section) => {
    // The test run leaves style sheets out of modules; the page's own rules are what is checked.
    const style = document.createElement("style");
    style.textContent = frontendText("src/rich/travel/booking/booking.css");
    document.head.append(style);
    try {
      render(section);
      const boxes = screen.getAllByRole(role);
      expect(boxes).toHaveLength(2);
      for (const box of boxes) {
        const look = getComputedStyle(box);
        expect(parseFloat(look.width)).toBeGreaterThanOrEqual(24);
        expect(parseFloat(look.height)).toBeGreaterThanOrEqual(24);
        expect(look.flexShrink).toBe("0");
      }
    } finally {
      style.remove();
    }
  });
});
