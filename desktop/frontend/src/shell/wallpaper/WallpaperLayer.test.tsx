import { render } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { chooseWallpaperView } from "./WallpaperLayer";
import { WALLPAPER_IMAGE_URLS } from "./wallpaperStore";

vi.mock("./FlutedGlassScene", () => ({ default: ({ preset }: { preset: { media: string } }) => <div data-testid="fluted" data-media={preset.media} /> }));
vi.mock("./PrismScene", () => ({ default: () => <div data-testid="prism" /> }));

test.each([
  [{ kind: "custom", customUri: "blob:x" }, { kind: "image", src: "blob:x" }],
  [{ kind: "auth", customUri: "blob:x" }, { kind: "image", src: WALLPAPER_IMAGE_URLS.auth }],
  [{ kind: "v02", customUri: null }, { kind: "image", src: WALLPAPER_IMAGE_URLS.v02 }],
  [{ kind: "fluted-11", customUri: null }, { kind: "fluted", preset: 11 }],
  [{ kind: "prism", customUri: null }, { kind: "prism" }],
] as const)("%o shows %o", (state, view) => {
  expect(chooseWallpaperView(state)).toEqual(view);
});

test("the layer draws the stored choice behind a veil, hidden from assistive technology", async () => {
  localStorage.setItem("corvantis.wallpaper.v1", JSON.stringify({ v: 1, kind: "fluted-11", preset: "fluted-11", customUri: null }));
  localStorage.setItem("corvantis.wallpaper.appVersion", "0.1.49");
  vi.resetModules();
  const { WallpaperLayer } = await import("./WallpaperLayer");
  const { container, findByTestId } = render(<WallpaperLayer />);
  const wrap = container.querySelector(".background-shader-wrap")!;
  expect(wrap).toHaveAttribute("aria-hidden", "true");
  // Preset 11 is preset 3's glass over preset 2's picture.
  expect(await findByTestId("fluted")).toHaveAttribute("data-media", "/backdrop/preset-2.jpg");
  expect(wrap.lastElementChild).toHaveClass("background-veil");
});
