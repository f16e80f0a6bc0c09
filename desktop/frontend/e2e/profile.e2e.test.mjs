// The profile's sections in headless Chromium against the service stand-in, with the program's own
// components: persona and memory edits round-trip through the stand-in (and survive a reload), and a
// profile photo is chosen, framed in the crop square, uploaded as a 512 px JPEG and shown. Saves
// screenshots of the cropper and of the profile section.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { FRONTEND, patience, SCREENSHOTS, standinPage } from "./browser.mjs";
import { keepNoticesOf, noticeShown } from "./notices.mjs";

const TOKEN = "tok-e2e-ana";
let built;
let page;
let errors;

before(async () => {
  built = await standinPage({ root: path.join(FRONTEND, "e2e/profile-sections"), base: "./", standinOptions: { tokens: { [TOKEN]: "ana" } } });
  page = await built.browser.context.newPage();
  await keepNoticesOf(page);
  await page.setViewportSize({ width: 1225, height: 875 });
  errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
});

after(async () => {
  await built?.close();
});

async function open() {
  await page.goto(`${built.origin}/index.html?token=${TOKEN}`);
  await page.locator("body[data-ready=true]").waitFor();
}

const persona = () => page.getByRole("region", { name: "My assistant" });
const memory = () => page.getByRole("region", { name: "Memory" });

test("persona edits are saved on the service and shown again after a reload", async () => {
  await open();
  const name = persona().getByLabel("Preferred name");
  await page.waitForFunction(() => document.querySelector("input[placeholder='What should Norwenthal call you?']")?.disabled === false);
  await name.fill("Ana");
  await persona().getByLabel("Custom greeting (optional)").fill("Ready to build the old town?");
  await persona()
    .getByRole("button", { name: /^Tone / })
    .click();
  await persona().getByRole("option", { name: "Casual" }).click();
  await persona()
    .getByRole("button", { name: /^Humor / })
    .click();
  await persona().getByRole("option", { name: "None" }).click();
  await persona().getByRole("button", { name: "Save", exact: true }).click();
  await persona().getByRole("status").filter({ hasText: "Saved." }).waitFor();
  assert.deepEqual(built.standin.state.profiles.persona("ana"), {
    preferred_name: "Ana",
    greeting: "Ready to build the old town?",
    tone: "casual",
    verbosity: "default",
    humor: "none",
    voice_id: null,
    orb_accent: null,
  });

  await open();
  await page.waitForFunction(() => document.querySelector("input[placeholder='What should Norwenthal call you?']")?.value === "Ana");
  assert.equal(
    await persona()
      .getByRole("button", { name: /^Tone / })
      .textContent(),
    "Casual",
  );
  assert.equal(
    await persona()
      .getByRole("button", { name: /^Humor / })
      .textContent(),
    "None",
  );
  assert.deepEqual(errors, []);
});

test("the persona's lists open, move and choose by keyboard, and give the focus back to their button", async () => {
  await open();
  await page.waitForFunction(() => document.querySelector("input[placeholder='What should Norwenthal call you?']")?.disabled === false);
  const focusedName = () => page.evaluate(() => document.activeElement?.textContent);
  // From the defaults, whatever an earlier test saved.
  await persona().getByRole("button", { name: "Reset to default" }).click();
  await persona().getByRole("status").filter({ hasText: "Saved." }).waitFor();
  for (const [label, keys, chosen] of [
    ["Tone", ["Enter", "ArrowDown", "ArrowDown", "Enter"], "Detailed"],
    ["Response length", [" ", "End", " "], "Detailed"],
    ["Humor", ["ArrowDown", "ArrowDown", "ArrowUp", "Escape"], "Default"],
    ["Humor", ["Enter", "Home", "ArrowDown", "Enter"], "Light"],
  ]) {
    const button = persona().getByRole("button", { name: new RegExp(`^${label} `) });
    await button.focus();
    for (const key of keys) await page.keyboard.press(key);
    assert.equal(await persona().getByRole("listbox").count(), 0, `${label}: the list closes`);
    assert.equal(await button.textContent(), chosen, label);
    assert.equal(await focusedName(), chosen, `${label}: the focus is back on the button`);
  }
});

test("memories are added, edited, deleted and switched off on the service, and read back", async () => {
  await open();
  const field = memory().getByPlaceholder("e.g. I prefer short, simple answers");
  await memory().getByText("No memories yet. Add something Norwenthal should know about you.").waitFor();
  for (const text of ["I model in metres", "My kit is the old town set"]) {
    await field.fill(text);
    await field.press("Enter");
    await memory().getByText(text, { exact: true }).waitFor();
  }
  await memory().getByText("2 / 40 memories").waitFor();
  await memory().getByRole("button", { name: "Edit" }).first().click();
  const edit = memory().getByRole("textbox", { name: "Edit" });
  await edit.fill("I model in centimetres");
  await edit.press("Enter");
  await memory().getByText("I model in centimetres", { exact: true }).waitFor();
  await memory().getByRole("button", { name: "Delete" }).nth(1).click();
  await memory().getByText("1 / 40 memories").waitFor();
  await memory().getByRole("switch").click();
  await memory().getByRole("switch", { name: "Off" }).waitFor();
  const stored = built.standin.state.profiles.memoriesAnswer("ana");
  assert.deepEqual([stored.enabled, stored.memories.map((m) => m.text)], [false, ["I model in centimetres"]]);

  await open();
  await memory().getByText("I model in centimetres", { exact: true }).waitFor();
  assert.equal(await memory().getByRole("switch").getAttribute("aria-checked"), "false");
  await memory().getByRole("switch").click();
  await memory().getByRole("switch", { name: "On" }).waitFor();
  assert.deepEqual(errors, []);
});

test("a profile photo is chosen, framed, uploaded as a 512 px JPEG and shown", async () => {
  await open();
  // A wide picture of its own making, so the cropper has something to pan sideways.
  const dataUrl = await page.evaluate(() => {
    const c = document.createElement("canvas");
    c.width = 1200;
    c.height = 800;
    const g = c.getContext("2d");
    const grad = g.createLinearGradient(0, 0, 1200, 800);
    grad.addColorStop(0, "#6d5efc");
    grad.addColorStop(1, "#17c3b2");
    g.fillStyle = grad;
    g.fillRect(0, 0, 1200, 800);
    g.fillStyle = "#ffffff";
    g.beginPath();
    g.arc(600, 400, 220, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = "#0d0d11";
    g.font = "bold 150px sans-serif";
    g.textAlign = "center";
    g.fillText("AR", 600, 455);
    return c.toDataURL("image/png");
  });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("button", { name: "Change photo" }).click()]);
  await chooser.setFiles({ name: "me.png", mimeType: "image/png", buffer: Buffer.from(dataUrl.split(",")[1], "base64") });
  const hole = page.getByTestId("crop-hole");
  await hole.waitFor();
  assert.deepEqual(await hole.boundingBox(), { x: 224, y: 12, width: 777, height: 777 });
  const image = page.getByTestId("crop-image");
  // The picture covers the square: its height fills it, its width overhangs.
  assert.deepEqual(await image.boundingBox(), { x: 224 - (1165.5 - 777) / 2, y: 12, width: 1165.5, height: 777 });
  await page.mouse.move(600, 400);
  await page.mouse.wheel(0, -100);
  await page.mouse.down();
  await page.mouse.move(2000, 400, { steps: 4 });
  await page.mouse.up();
  const moved = await image.boundingBox();
  assert.equal(Math.round(moved.x), 224, "the pan stops where the picture's edge meets the square");
  await page.screenshot({ path: path.join(SCREENSHOTS, "profile-photo-crop.png") });

  await page.getByRole("button", { name: "Set", exact: true }).click();
  await noticeShown(page, "Photo updated", patience(15_000));
  await page.getByRole("dialog").waitFor({ state: "detached" });
  const upload = built.standin.state.profiles.uploads.at(-1);
  assert.deepEqual([upload.user, upload.target, upload.filename, upload.type], ["ana", "user", "avatar.jpg", "image/jpeg"]);
  const shown = page.locator(".profile-photo-image");
  await shown.waitFor();
  const photo = await shown.evaluate((img) => ({ src: img.src, width: img.naturalWidth, height: img.naturalHeight, complete: img.complete }));
  assert.ok(photo.src.startsWith(`${built.standin.url}/avatars/`), photo.src);
  assert.deepEqual([photo.width, photo.height, photo.complete], [512, 512, true]);
  const cached = await page.evaluate(() => JSON.parse(localStorage.getItem("corvantis.profile.cache")));
  assert.equal(cached.photoURL, photo.src);
  await page.screenshot({ path: path.join(SCREENSHOTS, "profile-section.png"), fullPage: true });
  assert.deepEqual(errors, []);
});
