// Travel answers in headless Chromium against the service stand-in: a travel answer opens the trip
// panel; an offer's fares and Book; a balance booking through a changed price to its confirmation; a
// held fare; a card payment through the card vendor's frame (the stand-in's, on its own origin).
// Screenshots of the result card, the offer details, the passenger form and the date picker.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import path from "node:path";
import { axeFindings } from "./axeFindings.mjs";
import { FRONTEND, patience, SCREENSHOTS, standinPage, CHROMIUM_SHELL_FACTS } from "./browser.mjs";

const EMAIL = "trip@corvantis.test";
const PASSWORD = crypto.randomBytes(12).toString("base64url");

let built;

before(async () => {
  built = await standinPage({
    root: FRONTEND,
    standinOptions: { tokens: {}, accounts: { [EMAIL]: PASSWORD } },
    define: (standinUrl) => ({ "import.meta.env.VITE_CORVANTIS_CARD_FRAME_URL": JSON.stringify(`${standinUrl}/card-frame.html`) }),
  });
});

after(async () => {
  await built?.close();
});

async function openSignedIn() {
  const context = await built.browser.context.browser().newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.addInitScript((facts) => {
    const answers = {
      ...facts,
      get_client_context: { os: "linux", home_dir: "/home/e2e", desktop_dir: "/home/e2e/Desktop", downloads_dir: "/home/e2e/Downloads", username: "e2e" },
      "shell:window.label": "main",
    };
    window.webkit = {
      messageHandlers: {
        corvantis: {
          postMessage: async (text) => {
            const { cmd } = JSON.parse(text);
            if (cmd in answers) return JSON.stringify(answers[cmd]);
            throw new Error(`${cmd} is not available in this test page`);
          },
        },
      },
    };
  }, CHROMIUM_SHELL_FACTS);
  await page.goto(`${built.origin}/index.html`);
  await page.getByLabel("Email").fill(EMAIL);
  await page.getByLabel("Password").fill(PASSWORD);
  await page.getByRole("button", { name: "Sign in" }).click();
  const composer = page.getByRole("textbox", { name: "Build something…" });
  await composer.waitFor({ timeout: patience(10_000) });
  await composer.fill("find flights from Mexico City to Cancún");
  await page.getByRole("button", { name: "Send", exact: true }).click();
  const panel = page.getByTestId("trip-panel");
  await panel.getByTestId("travel-result").waitFor({ timeout: patience(15_000) });
  return { page, panel, errors, close: () => context.close() };
}

async function bookOffer(page, panel, airline) {
  await panel.getByTestId("offer-item").filter({ hasText: airline }).click();
  await panel.getByRole("button", { name: "Book" }).click();
  const form = panel.getByTestId("booking-form");
  await form.waitFor({ timeout: patience(10_000) });
  await form.getByLabel("First name").fill("Ana");
  await form.getByLabel("Last name").fill("Ruiz");
  await form.getByLabel("Date of birth").fill("2.4.1990");
  await form.getByLabel("Date of birth").press("Enter");
  await form.getByLabel("Email").fill("ana@example.test");
  await form.getByLabel("Phone").fill("5512345678");
  return form;
}

test("a travel answer opens the trip panel; an offer shows its fares, its summary and Book", async () => {
  const { page, panel, errors, close } = await openSignedIn();
  try {
    await panel.getByText("Showing: cheapest").waitFor();
    assert.equal(await panel.getByTestId("offer-item").count(), 3);
    await panel.getByText("White sand and turquoise water. the reefs of the Caribbean. and Mayan ruins a short drive away.").waitFor();
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(SCREENSHOTS, "travel-result-card.png") });

    await panel.getByTestId("offer-item").filter({ hasText: "Zed Air" }).click();
    const basic = panel.getByRole("button", { name: /BASIC/ });
    assert.equal(await basic.getAttribute("aria-pressed"), "true");
    await panel.getByText("Hold space for 24 minutes").waitFor();
    await panel.getByRole("button", { name: "Book" }).waitFor();
    await page.screenshot({ path: path.join(SCREENSHOTS, "travel-offer-details.png") });
    await panel.getByRole("button", { name: /LIGHT/ }).click();
    assert.equal(await panel.getByRole("button", { name: "Book" }).count(), 0, "a fare without a bookable id has no Book");
    await page.keyboard.press("Escape");
    await panel.getByText("Showing: cheapest").waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a balance booking confirms a changed price, pays and shows its reference; the date picker opens", async () => {
  const { page, panel, errors, close } = await openSignedIn();
  try {
    const form = await bookOffer(page, panel, "Zed Air");
    assert.equal(await form.getByLabel("Date of birth").inputValue(), "1990-04-02");
    // Each control's name holds what it shows (Title, Gender, Issuing country, the phone's country), and
    // each is a target a finger or a shaky hand can hit (the extras' checkboxes among them).
    const rules = new Set(["label-content-name-mismatch", "target-size"]);
    const named = (await axeFindings(page, "booking form", rules, [...rules])).filter((line) => [...rules].some((rule) => line.includes(`: ${rule} (`)));
    assert.deepEqual(named, []);
    await form.getByLabel("checked · US$35.00").check();
    await form.getByText("Zed Air · US$224.40").waitFor();
    await form.getByRole("button", { name: "Open calendar" }).first().click();
    await page.getByRole("dialog").getByText("April 1990").waitFor();
    await page.screenshot({ path: path.join(SCREENSHOTS, "travel-date-picker.png") });
    await page.keyboard.press("Escape");
    await form.getByRole("button", { name: "Confirm price" }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: path.join(SCREENSHOTS, "travel-passenger-form.png") });
    await form.getByRole("button", { name: "Confirm price" }).click();

    const changed = panel.getByTestId("booking-price-changed");
    await changed.getByText("The price changed").waitFor({ timeout: patience(10_000) });
    await changed.getByText("Was US$224.40 — now US$234.25.", { exact: false }).waitFor();
    await changed.getByRole("button", { name: "Continue with new price" }).click();
    // The summary above the booking shows one total: the price the user went on with.
    const summary = panel.getByRole("region", { name: "Summary" });
    await summary.getByText("US$234.25").waitFor();
    assert.equal(await summary.getByText(/US\$/).count(), 1);
    await panel.getByRole("button", { name: "Pay and book · US$234.25" }).click();
    const order = panel.getByTestId("booking-order");
    await order.getByText("Booking confirmed").waitFor({ timeout: patience(10_000) });
    const placed = built.standin.state.travel.orders.at(-1);
    await order.getByText(placed.order.bookingReference).waitFor();
    assert.equal(placed.body.payment.type, "balance");
    assert.deepEqual(placed.body.services, [{ id: "ase_bag_checked_1", quantity: 1 }]);
    const prepared = built.standin.state.travel.prepares.at(-1).body;
    assert.equal(prepared.expectedAmount, 224.4);
    assert.equal(prepared.passengers[0].passport, undefined);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a held fare ends in Fare held", async () => {
  const { page, panel, errors, close } = await openSignedIn();
  try {
    const form = await bookOffer(page, panel, "Zed Air");
    await form.getByRole("radio", { name: /Hold order/ }).check();
    await form.getByText("Hold this fare and pay within 24 minutes").waitFor();
    await form.getByRole("button", { name: "Hold order" }).click();
    await panel
      .getByTestId("booking-order")
      .getByText("Fare held")
      .waitFor({ timeout: patience(10_000) });
    assert.equal(built.standin.state.travel.orders.at(-1).body.orderType, "hold");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a card payment goes through the card frame and 3-D Secure", async () => {
  const { page, panel, errors, close } = await openSignedIn();
  try {
    const form = await bookOffer(page, panel, "Corvantis Wings");
    await form.getByText("Hold is not available for this fare — pay now to book.").waitFor();
    await form.getByRole("button", { name: "Confirm price" }).click();
    const payment = panel.getByTestId("booking-payment");
    await payment.waitFor({ timeout: patience(10_000) });
    const pay = payment.getByRole("button", { name: "Pay and book · US$245.00" });
    await pay.click();
    await page.getByText("Enter valid card details to continue").waitFor();
    const card = page.frameLocator("iframe.travel-card-frame");
    await card.getByLabel("Card number").fill("4242424242424242");
    // The page is dark: the frame draws what is typed, and its labels, in the light text the page asks for.
    for (const label of await card.locator("label").all()) assert.equal(await label.evaluate((el) => getComputedStyle(el).color), "rgb(255, 255, 255)");
    assert.equal(await card.getByLabel("Card number").evaluate((el) => getComputedStyle(el).color), "rgb(255, 255, 255)");
    await card.getByLabel("Expiry (MM/YY)").fill("12/30");
    await card.getByLabel("CVC").fill("123");
    await pay.click();
    await panel
      .getByTestId("booking-order")
      .getByText("Booking confirmed")
      .waitFor({ timeout: patience(10_000) });
    const placed = built.standin.state.travel.orders.at(-1).body;
    assert.match(placed.payment.threeDSecureSessionId, /^3ds_/);
    assert.match(placed.idempotencyKey, /^[^:]+-_card_000002$/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
