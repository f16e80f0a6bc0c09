import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import PrismScene from "./PrismScene";
import { setReducedMotion } from "../../test/matchMedia";

// No WebGL here: the canvas lays its children out as plain elements, the frame loop never runs, and
// the effect composer and its bloom leave a mark where they would draw.
vi.mock("@react-three/fiber", () => ({
  Canvas: ({ children }: { children: ReactNode }) => <div data-testid="canvas">{children}</div>,
  useFrame: () => {},
  useThree: (pick: (s: { camera: object }) => unknown) => pick({ camera: {} }),
}));
vi.mock("@react-three/drei", () => ({
  ContactShadows: () => null,
  Environment: () => null,
  Lightformer: () => null,
  MeshTransmissionMaterial: () => null,
  useGLTF: () => ({ nodes: {} }),
}));
vi.mock("@react-three/postprocessing", () => ({
  EffectComposer: ({ children }: { children: ReactNode }) => <div data-testid="composer">{children}</div>,
  Bloom: (props: { intensity: number; luminanceThreshold: number }) => (
    <div data-testid="bloom" data-intensity={props.intensity} data-threshold={props.luminanceThreshold} />
  ),
}));

beforeEach(() => {
  // Scene elements are not the page's own tags; the page says so, which is not what is tested here.
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

test.each([
  ["with motion the scene has bloom", false, 1],
  ["under reduced motion it has none", true, 0],
])("%s", (_name, reduced, blooms) => {
  setReducedMotion(reduced);
  const { container, queryAllByTestId } = render(<PrismScene />);
  expect(container.querySelector('[data-testid="prism-scene"]')).toHaveAttribute("data-reduced-motion", String(reduced));
  expect(queryAllByTestId("canvas")).toHaveLength(1);
  expect(queryAllByTestId("composer")).toHaveLength(blooms);
  const bloom = queryAllByTestId("bloom");
  expect(bloom).toHaveLength(blooms);
  if (blooms) expect(bloom[0].dataset).toMatchObject({ intensity: "0.22", threshold: "0.8" });
});
