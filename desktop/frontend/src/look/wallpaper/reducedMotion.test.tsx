import { afterEach, describe, expect, it, vi } from "vitest";
import { frontendFiles, frontendText } from "../../test/frontendFiles.mjs";
import { markReducedMotion, MOTION_ATTRIBUTE, prefersReducedMotion } from "./reducedMotion";

// The shell's answer, given when a test says so.
const graphics = vi.hoisted(() => ({ answer: (_: boolean) => {}, asked: Promise.resolve(false) }));
vi.mock("../../shell/graphics", () => ({ drawsInSoftware: () => graphics.asked }));

function shellAnswerLater(): (software: boolean) => Promise<void> {
  let answer = (_: boolean) => {};
  graphics.asked = new Promise<boolean>((resolve) => (answer = resolve));
  // The page's own continuation was queued first, so it has run when this await returns.
  return async (software) => {
    answer(software);
    await graphics.asked;
  };
}

/** The desktop's reduced-motion setting, changed by the test. */
function desktopSetting(reduce: boolean): (reduce: boolean) => void {
  const listeners = new Set<() => void>();
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query.includes("reduce") && reduce;
    },
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  }));
  return (next) => {
    reduce = next;
    listeners.forEach((l) => l());
  };
}

const mark = () => document.documentElement.getAttribute(MOTION_ATTRIBUTE);

afterEach(() => {
  document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
});

describe("the page's reduced motion", () => {
  it.each([
    [false, false, null],
    [true, false, "reduced"],
    [false, true, "reduced"],
    [true, true, "reduced"],
  ])("with the desktop's setting %s and drawing without a GPU %s the root's mark is %s", async (reduce, software, expected) => {
    desktopSetting(reduce);
    const answer = shellAnswerLater();
    markReducedMotion();
    // Before the shell answers, the desktop's setting alone decides.
    expect(mark()).toBe(reduce ? "reduced" : null);
    await answer(software);
    expect([mark(), prefersReducedMotion()]).toEqual([expected, expected !== null]);
  });

  it("follows the desktop's setting, and keeps the mark where the web view draws without a GPU", async () => {
    for (const software of [false, true]) {
      const setDesktop = desktopSetting(false);
      const answer = shellAnswerLater();
      markReducedMotion();
      await answer(software);
      const seen = [mark()];
      setDesktop(true);
      seen.push(mark());
      setDesktop(false);
      seen.push(mark());
      expect([software, seen]).toEqual([software, software ? ["reduced", "reduced", "reduced"] : [null, "reduced", null]]);
      setDesktop(false);
      document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
    }
  });
});

// The page's style sheets, as the web view reads them: under the root's mark each motion is gone.
// Read from their files: the tests' build leaves style sheets empty. jsdom orders rules by their place
// only, not by specificity: whether a mark's rule outweighs the one it undoes is the real engines' to
// show (the program's motion file, and the Chromium files, which run under the mark).
const SHEETS = Object.fromEntries(frontendFiles("src", ".css").map((file) => [file, frontendText(file)]));
const MOVING = [
  ['<span class="sidebar-row-working"><svg></svg></span>', ".sidebar-row-working svg"],
  ['<div class="chat-list-skeleton-bar"></div>', ".chat-list-skeleton-bar"],
  ['<button class="voice-button" data-voice-state="listening"><span class="voice-button-dot"></span></button>', ".voice-button-dot"],
  ['<div class="toast-card animate-norwenthal-toast-in"></div>', ".toast-card"],
  ['<div class="orb-pill"></div>', ".orb-pill"],
  ['<div class="orb-mode"></div>', ".orb-mode"],
  ['<div class="orb-mode__bubble"></div>', ".orb-mode__bubble"],
  ['<div class="orb-mode__composer"></div>', ".orb-mode__composer"],
  ['<div class="orb-mode__menu"></div>', ".orb-mode__menu"],
  ['<div class="orb-mode__menu orb-mode__menu--closing"></div>', ".orb-mode__menu--closing"],
  ['<div class="orb-mode__bubble-status--working"><span class="action-status-line"></span></div>', ".action-status-line"],
] as const;

describe("the style sheets under the root's mark", () => {
  it("drop every endless and entering motion, which runs without the mark", () => {
    const style = document.createElement("style");
    style.textContent = Object.values(SHEETS).join("\n");
    document.head.appendChild(style);
    document.body.innerHTML = MOVING.map(([html]) => html).join("");
    const animations = () =>
      MOVING.map(([, selector]) => [selector, getComputedStyle(document.querySelector(selector)!).getPropertyValue("animation") || "none"]);
    const moving = animations();
    expect(moving.filter(([, animation]) => animation === "none")).toEqual([]);
    document.documentElement.setAttribute(MOTION_ATTRIBUTE, "reduced");
    expect(animations()).toEqual(MOVING.map(([, selector]) => [selector, "none"]));
  });

  it("are not asked for reduced motion by the media query, which misses a web view drawing without a GPU", () => {
    expect(Object.keys(SHEETS)).toContain("src/chat/sidebar/sidebar.css");
    const asking = Object.entries(SHEETS).filter(([, text]) => text.includes("prefers-reduced-motion"));
    expect(asking.map(([file]) => file)).toEqual([]);
  });
});
