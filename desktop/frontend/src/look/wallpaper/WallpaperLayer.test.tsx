import { render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { frontendText } from "../../test/frontendFiles.mjs";
import { chooseWallpaperView } from "./WallpaperLayer";
import { WALLPAPER_IMAGE_URLS } from "./wallpaperStore";

// Stand-ins for the scenes, with the class the real ones draw in.
vi.mock("./FlutedGlassScene", () => ({
  default: ({ preset }: { preset: { media: string } }) => <div className="background-shader" data-testid="fluted" data-media={preset.media} />,
}));
vi.mock("./PrismScene", () => ({ default: () => <div className="background-shader" data-testid="prism" /> }));

async function showStored(kind: string) {
  localStorage.setItem("corvantis.wallpaper.v1", JSON.stringify({ v: 1, kind, preset: kind, customUri: null }));
  localStorage.setItem("corvantis.wallpaper.appVersion", "0.1.49");
  vi.resetModules();
  const { WallpaperLayer } = await import("./WallpaperLayer");
  return render(<WallpaperLayer />);
}

afterEach(() => {
  document.body.classList.remove("window-unfocused");
  document.head.querySelectorAll("style[data-wallpaper-test]").forEach((s) => s.remove());
});

test.each([
  [
    { kind: "custom", customUri: "blob:x" },
    { kind: "image", src: "blob:x" },
  ],
  [
    { kind: "auth", customUri: "blob:x" },
    { kind: "image", src: WALLPAPER_IMAGE_URLS.auth },
  ],
  [
    { kind: "v02", customUri: null },
    { kind: "image", src: WALLPAPER_IMAGE_URLS.v02 },
  ],
  [
    { kind: "fluted-11", customUri: null },
    { kind: "fluted", preset: 11 },
  ],
  [{ kind: "prism", customUri: null }, { kind: "prism" }],
] as const)("%o shows %o", (state, view) => {
  expect(chooseWallpaperView(state)).toEqual(view);
});

test("the layer draws the stored choice behind a veil, hidden from assistive technology", async () => {
  const { container, findByTestId } = await showStored("fluted-11");
  const wrap = container.querySelector(".background-shader-wrap")!;
  expect(wrap).toHaveAttribute("aria-hidden", "true");
  // Preset 11 is preset 3's glass over preset 2's picture.
  expect(await findByTestId("fluted")).toHaveAttribute("data-media", "/backdrop/preset-2.jpg");
  expect(wrap.lastElementChild).toHaveClass("background-veil");
});

test.each([
  ["prism", "prism", false],
  ["fluted-2", "fluted", false],
  ["v02", "picture", true],
])("an unfocused window: %s (a %s) shows: %s", async (kind, _what, showsUnfocused) => {
  const style = document.createElement("style");
  style.dataset.wallpaperTest = "";
  // The test run leaves style sheets out of modules; the page's own rules are what is checked.
  style.textContent = frontendText("src/look/wallpaper/wallpaper.css");
  document.head.append(style);
  const { container, findByTestId } = await showStored(kind);
  if (kind !== "v02") await findByTestId(kind === "prism" ? "prism" : "fluted");
  const shown = container.querySelector(".background-shader, .background-wallpaper")!;
  expect(shown).toBeVisible();
  document.body.classList.add("window-unfocused");
  if (showsUnfocused) expect(shown).toBeVisible();
  else expect(shown).not.toBeVisible();
});
