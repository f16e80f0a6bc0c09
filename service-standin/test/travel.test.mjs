import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startStandin } from "../src/server.mjs";

let standin;
// The desk's clock: now, moved on by tests that need an offer to expire.
let ahead = 0;
before(async () => {
  standin = await startStandin({ port: 0, tokens: { "tok-ana": "ana" }, now: () => Date.now() + ahead });
});
after(() => standin.close());

async function call(p, { method = "GET", body, token = "tok-ana" } = {}) {
  const headers = { authorization: `Bearer ${token}` };
  if (body !== undefined) headers["content-type"] = "application/json";
  const res = await fetch(`${standin.url}/api/travel${p}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
}

const passenger = { id: "pas_standin_1", title: "mr", gender: "m", givenName: "Ana", familyName: "Ruiz", bornOn: "1990-04-02", email: "ana@example.test", phoneNumber: "5512345678" };

test("offers are read, expired or unknown", async () => {
  const offer = await call("/flights/offers/off_standin_balance_0001");
  assert.equal(offer.status, 200);
  assert.deepEqual(offer.body.passengerSlots, [{ id: "pas_standin_1" }]);
  assert.deepEqual(offer.body.hold, { requiresInstantPayment: false, hours: 0.4 });
  assert.deepEqual(await call("/flights/offers/off_standin_gone_000004"), { status: 410, body: { detail: { error: "offer_expired", message: "This offer has expired" } } });
  assert.deepEqual(await call("/flights/offers/off_nope"), { status: 404, body: { detail: "Offer not found" } });
  assert.equal((await call("/flights/offers/off_nope", { token: "wrong" })).status, 401);
});

test("a price changes once, extras count in cents, and a balance order is placed once per key", async () => {
  const id = "off_standin_balance_0001";
  const services = [
    { id: "ase_bag_checked_1", quantity: 1 },
    { id: "ase_bag_checked_2", quantity: 1 },
  ];
  const first = await call(`/flights/offers/${id}/prepare`, { method: "POST", body: { passengers: [passenger], expectedAmount: 224.5, services } });
  assert.equal(first.status, 200);
  assert.deepEqual([first.body.priceChanged, first.body.previousAmount, first.body.totalAmount, first.body.paymentMode], [true, 224.5, 234.35, "balance"]);
  const again = await call(`/flights/offers/${id}/prepare`, { method: "POST", body: { passengers: [passenger], expectedAmount: 234.35, services } });
  assert.deepEqual([again.body.priceChanged, again.body.previousAmount], [false, null]);
  assert.deepEqual((await call(`/flights/offers/${id}/payment-session`, { method: "POST", body: { services } })).body, { totalAmount: 234.35, currency: "USD" });
  const body = { offerId: id, passengers: [passenger], orderType: "instant", payment: { type: "balance" }, services, idempotencyKey: "k-1" };
  const order = await call("/flights/orders", { method: "POST", body });
  assert.equal(order.body.status, "confirmed");
  assert.equal(order.body.totalAmount, 234.35);
  assert.deepEqual((await call("/flights/orders", { method: "POST", body })).body, order.body);
  assert.equal(standin.state.travel.orders.length, 1);
  const wrongPayment = await call("/flights/orders", { method: "POST", body: { ...body, idempotencyKey: "k-2", payment: { type: "card" } } });
  assert.equal(wrongPayment.status, 422);
});

test("holds, documents and card orders follow their offers' rules", async () => {
  const held = await call("/flights/orders", { method: "POST", body: { offerId: "off_standin_balance_0001", passengers: [passenger], orderType: "hold" } });
  assert.equal(held.body.status, "held");
  const noHold = await call("/flights/orders", { method: "POST", body: { offerId: "off_standin_card_000002", passengers: [passenger], orderType: "hold" } });
  assert.deepEqual(noHold, { status: 422, body: { detail: "This fare cannot be held" } });
  const noPassport = await call("/flights/offers/off_standin_docs_000003/prepare", { method: "POST", body: { passengers: [passenger], expectedAmount: 310.1 } });
  assert.deepEqual(noPassport, { status: 422, body: { detail: "A passport is required for this offer" } });
  const session = await call("/flights/offers/off_standin_card_000002/payment-session", { method: "POST", body: {} });
  assert.equal(session.body.clientKey, "ck_standin_fake_client_key");
  const card = { offerId: "off_standin_card_000002", passengers: [passenger], orderType: "instant", payment: { type: "card" }, idempotencyKey: "k-3" };
  assert.equal((await call("/flights/orders", { method: "POST", body: card })).status, 402);
  const paid = await call("/flights/orders", { method: "POST", body: { ...card, idempotencyKey: "k-4", payment: { type: "card", threeDSecureSessionId: "3ds_x" } } });
  assert.equal(paid.body.status, "confirmed");
});

test("the card frame is served from the stand-in's own origin", async () => {
  const res = await fetch(`${standin.url}/card-frame.html`);
  assert.equal(res.status, 200);
  assert.match(await res.text(), /createThreeDSecureSession/);
});

/** The travel_end event of a chat turn that asks for flights. */
async function searchByChat() {
  const res = await fetch(`${standin.url}/api/chat`, {
    method: "POST",
    headers: { authorization: "Bearer tok-ana", "content-type": "application/json" },
    body: JSON.stringify({ session_id: `s-${Date.now()}`, message: "find flights from Mexico City to Cancún" }),
  });
  const events = (await res.text())
    .split("\n\n")
    .map((block) => block.replace(/^data: /, ""))
    .filter((data) => data.startsWith("{"))
    .map((data) => JSON.parse(data));
  return events.find((e) => e.type === "travel_end");
}

const minutesOf = (iso) => {
  const m = /^PT(?:(\d+)H)?(?:(\d+)M)?$/.exec(iso);
  return Number(m[1] ?? 0) * 60 + Number(m[2] ?? 0);
};
const localMs = (text) => Date.parse(`${text}Z`);

test("a search's flights are dated from the day it runs, and its offers are priced for a while from then", async () => {
  const before = Date.now();
  const found = await searchByChat();
  const today = new Date(before).toISOString().slice(0, 10);
  assert.ok(found.depart > today && found.return > found.depart, `${today} < ${found.depart} < ${found.return}`);
  for (const itinerary of found.itineraries) {
    for (const slice of itinerary.slices) for (const seg of slice.segments) assert.ok(seg.departingAt.slice(0, 10) > today, seg.departingAt);
    for (const fare of itinerary.brands.filter((b) => b.id.startsWith("off_") && b.id !== "off_standin_gone_000004")) {
      assert.ok(Date.parse(fare.expiresAt) > Date.now(), `${fare.id} expires ${fare.expiresAt}`);
    }
  }
  const offer = await call("/flights/offers/off_standin_card_000002");
  assert.equal(offer.status, 200);
  assert.ok(Date.parse(offer.body.expiresAt) > Date.now(), offer.body.expiresAt);
  assert.equal(offer.body.slices[0].segments[0].departingAt.slice(0, 10), found.depart);
});

test("each offer's details agree with its search card, and cheapest comes first", async () => {
  const found = await searchByChat();
  assert.equal(found.sort, "cheapest");
  const prices = found.itineraries.map((i) => i.price);
  assert.deepEqual(prices, [...prices].sort((a, b) => a - b));
  assert.equal(found.current, prices[0]);
  // The first choice books: the expired offer is listed, but not first.
  const first = found.itineraries[0].brands.find((b) => b.id.startsWith("off_"));
  assert.equal((await call(`/flights/offers/${first.id}`)).status, 200, first.id);
  assert.ok(found.itineraries.some((i) => i.brands.some((b) => b.id === "off_standin_gone_000004")));
  for (const itinerary of found.itineraries) {
    const [out] = itinerary.slices[0].segments;
    assert.equal(itinerary.departAt, out.departingAt, itinerary.id);
    assert.equal(itinerary.arriveAt, out.arrivingAt, itinerary.id);
    assert.equal(minutesOf(itinerary.duration), (localMs(out.arrivingAt) - localMs(out.departingAt)) / 60_000, itinerary.id);
    assert.equal(itinerary.stops, itinerary.slices[0].segments.length - 1, itinerary.id);
    for (const slice of itinerary.slices) {
      for (const seg of slice.segments) {
        assert.deepEqual([seg.marketingCarrier.iata, seg.marketingCarrier.name], [itinerary.carriers[0], itinerary.airline], seg.id);
        assert.equal(minutesOf(seg.duration), (localMs(seg.arrivingAt) - localMs(seg.departingAt)) / 60_000, seg.id);
      }
    }
    const bookable = itinerary.brands.filter((b) => b.id.startsWith("off_") && b.id !== "off_standin_gone_000004");
    for (const fare of bookable) {
      const { body } = await call(`/flights/offers/${fare.id}`);
      assert.equal(body.airline, itinerary.airline, fare.id);
      assert.equal(body.expiresAt, fare.expiresAt, fare.id);
      const legs = (slices) => slices.map((sl) => sl.segments.map((g) => [g.flightNumber, g.marketingCarrier.iata, g.departingAt, g.arrivingAt, g.duration, g.origin.iata, g.destination.iata]));
      assert.deepEqual(legs(body.slices), legs(itinerary.slices), fare.id);
      assert.deepEqual(
        body.slices.map((sl) => sl.fareBrand),
        body.slices.map(() => fare.name),
        fare.id,
      );
    }
  }
});

test("a booking past the offer's expiry is refused as the service refuses it; a placed order is still answered", async (t) => {
  t.after(() => (ahead = 0));
  await searchByChat();
  const id = "off_standin_card_000002";
  const body = { offerId: id, passengers: [passenger], orderType: "instant", payment: { type: "card", threeDSecureSessionId: "3ds_y" }, idempotencyKey: "k-expiry" };
  const placed = await call("/flights/orders", { method: "POST", body });
  assert.equal(placed.status, 200);
  const { body: offer } = await call(`/flights/offers/${id}`);
  ahead = Date.parse(offer.expiresAt) - Date.now() + 1000;
  const expired = { status: 410, body: { detail: { error: "offer_expired", message: "This offer has expired" } } };
  assert.deepEqual(await call(`/flights/offers/${id}`), expired);
  assert.deepEqual(await call(`/flights/offers/${id}/prepare`, { method: "POST", body: { passengers: [passenger], expectedAmount: 245 } }), expired);
  assert.deepEqual(await call(`/flights/offers/${id}/payment-session`, { method: "POST", body: {} }), expired);
  assert.deepEqual(await call("/flights/orders", { method: "POST", body: { ...body, idempotencyKey: "k-late" } }), expired);
  assert.deepEqual(await call("/flights/orders", { method: "POST", body }), placed, "the order placed in time");
  // A new search prices its offers again.
  await searchByChat();
  assert.equal((await call(`/flights/offers/${id}`)).status, 200);
});
