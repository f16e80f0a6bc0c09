import { act, render, screen } from "@testing-library/react";
import * as THREE from "three";
import { afterEach, describe, expect, test, vi } from "vitest";
import { AuthPrismHeadline, HEADLINE_TEXT } from "./AuthPrismHeadline";
import { MOTION_ATTRIBUTE } from "./reducedMotion";
import { prismGeometry } from "./prismModel";
import {
  buildStarField,
  cameraStep,
  driftStars,
  pointerTarget,
  prismIntro,
  prismScale,
  seededRandom,
  STAR_COUNT,
  starOpacity,
  WARM_STAR,
  type Pointer,
} from "./prismMotion";
import { setReducedMotion } from "../../test/matchMedia";

describe("prism motion", () => {
  test("the intro eases out over 1.5 s; under reduced motion it is complete at once", () => {
    expect(prismIntro(0, false)).toBe(0);
    expect(prismIntro(0.75, false)).toBeCloseTo(0.875);
    expect(prismScale(prismIntro(0.75, false))).toBeCloseTo(0.985);
    expect(prismIntro(3, false)).toBe(1);
    expect(prismIntro(0, true)).toBe(1);
    expect(prismScale(prismIntro(0, true))).toBe(1);
    expect(starOpacity(prismIntro(0, true))).toBeCloseTo(0.55);
    expect(starOpacity(0)).toBeCloseTo(0.11);
  });

  test("the camera follows the pointer at the top-left corner once smoothing settles", () => {
    const target = pointerTarget(0, 0, 1600, 900);
    expect(target).toEqual({ x: -1, y: -1 });
    let smoothed: Pointer = { x: 0, y: 0 };
    let position: [number, number, number] = [0, 0, 0];
    for (let frame = 0; frame < 2000; frame += 1) ({ smoothed, position } = cameraStep(0, smoothed, target, false));
    // Scene time 0 leaves the orbit's dx 0 and its dy 0.03; take it out.
    expect(position[0]).toBeCloseTo(-0.18, 5);
    expect(position[1] - 0.03).toBeCloseTo(0.179, 5);
    expect(position[2]).toBe(18);
  });

  test("under reduced motion the camera stays home whatever the pointer and time", () => {
    const step = cameraStep(123, { x: 0, y: 0 }, { x: 1, y: -1 }, true);
    expect(step.position).toEqual([0, 0.08, 18]);
    expect(step.smoothed).toEqual({ x: 0, y: 0 });
  });

  test("the star field: 320 points in the shell, 23 warm, sizes within their range", () => {
    const field = buildStarField(seededRandom(7));
    expect(field.positions).toHaveLength(STAR_COUNT * 3);
    let warm = 0;
    for (let i = 0; i < STAR_COUNT; i += 1) {
      const r = Math.hypot(field.positions[i * 3], field.positions[i * 3 + 1], field.positions[i * 3 + 2]);
      expect(r).toBeGreaterThanOrEqual(3 - 1e-5);
      expect(r).toBeLessThanOrEqual(8.2 + 1e-5);
      if (field.colors[i * 3 + 1] === Math.fround(WARM_STAR[1])) warm += 1;
      expect(field.sizes[i] * 0.026).toBeGreaterThanOrEqual(0.016 - 1e-6);
      expect(field.sizes[i] * 0.026).toBeLessThanOrEqual(0.038 + 1e-6);
      for (let k = 0; k < 3; k += 1) expect(Math.abs(field.velocities[i * 3 + k])).toBeLessThanOrEqual(0.015);
    }
    expect(warm).toBe(23);
    expect([...field.colors.slice(22 * 3, 24 * 3)].map((c) => +c.toFixed(3))).toEqual([1, 0.349, 0, 0.72, 0.8, 0.92]);
  });

  test("a star beyond 8.528 is pulled in, one inside 2.76 pushed out, others only drift", () => {
    const positions = new Float32Array([8.6, 0, 0, 0, 2.7, 0, 0, 0, 5]);
    const still = new Float32Array(9);
    driftStars(positions, still, 0.016);
    expect(positions[0]).toBeCloseTo(8.6 * 0.97);
    expect(positions[4]).toBeCloseTo(2.7 * 1.015);
    expect(positions[8]).toBeCloseTo(5);
    const moving = new Float32Array([0.01, 0, 0]);
    const one = new Float32Array([5, 0, 0]);
    driftStars(one, moving, 0.5);
    expect(one[0]).toBeCloseTo(5 + 0.01 * 0.5 * 6);
  });

  test("a model without a Cone node gets the three-sided pyramid", () => {
    const cone = new THREE.Mesh(new THREE.BoxGeometry());
    expect(prismGeometry({ nodes: { Cone: cone } })).toBe(cone.geometry);
    const fallback = prismGeometry({ nodes: { Prism: cone } });
    expect(fallback).toBeInstanceOf(THREE.ConeGeometry);
    expect((fallback as THREE.ConeGeometry).parameters).toMatchObject({ radius: 1, height: 1.4, radialSegments: 3 });
    expect(prismGeometry({})).toBe(fallback);
  });
});

describe("headline", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  const text = (container: HTMLElement) => container.querySelector(".auth-prism-headline span")!.textContent;

  test("types, holds, deletes and pauses on its clock", () => {
    setReducedMotion(false);
    vi.useFakeTimers();
    const { container } = render(<AuthPrismHeadline />);
    const at = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    expect(screen.getByRole("heading", { level: 1, name: HEADLINE_TEXT })).toBe(container.querySelector(".auth-prism-headline"));
    expect(text(container)).toBe("");
    at(179);
    expect(text(container)).toBe("");
    at(1); // 180
    expect(text(container)).toBe("B");
    at(3_600 - 1); // 3,779
    expect(text(container)).toBe(HEADLINE_TEXT.slice(0, 20));
    at(1); // 3,780
    expect(text(container)).toBe(HEADLINE_TEXT);
    at(12_000 - 1); // 15,779
    expect(text(container)).toBe(HEADLINE_TEXT);
    at(1); // 15,780
    expect(text(container)).toBe(HEADLINE_TEXT.slice(0, 20));
    at(2_200); // 17,980
    expect(text(container)).toBe("");
    at(2_999); // 20,979
    expect(text(container)).toBe("");
    at(1); // 20,980
    expect(text(container)).toBe("B");
  });

  test("the caret blinks every 530 ms and the timers stop when it goes", () => {
    setReducedMotion(false);
    vi.useFakeTimers();
    const { container, unmount } = render(<AuthPrismHeadline />);
    const caret = () => container.querySelector(".auth-prism-headline__caret")!;
    expect(caret()).toHaveAttribute("aria-hidden", "true");
    expect(caret()).not.toHaveClass("is-on");
    act(() => vi.advanceTimersByTime(530));
    expect(caret()).toHaveClass("is-on");
    act(() => vi.advanceTimersByTime(530));
    expect(caret()).not.toHaveClass("is-on");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  test("stands still, whole and without its caret, once the page's motion is reduced after it is shown", async () => {
    setReducedMotion(false);
    vi.useFakeTimers();
    const { container } = render(<AuthPrismHeadline />);
    act(() => vi.advanceTimersByTime(540));
    expect([text(container), container.querySelector(".is-on") !== null]).toEqual(["BUI", true]);
    // As the root's mark is set when the shell answers that the web view draws without a GPU.
    // The page follows the mark through an observer, whose callback comes after the change's own task.
    await act(async () => document.documentElement.setAttribute(MOTION_ATTRIBUTE, "reduced"));
    try {
      expect(text(container)).toBe(HEADLINE_TEXT);
      expect(container.querySelector(".is-on")).toBeNull();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      document.documentElement.removeAttribute(MOTION_ATTRIBUTE);
    }
  });

  test("under reduced motion: the whole text at once and no caret", () => {
    setReducedMotion(true);
    vi.useFakeTimers();
    const { container } = render(<AuthPrismHeadline />);
    expect(text(container)).toBe(HEADLINE_TEXT);
    act(() => vi.advanceTimersByTime(20_000));
    expect(text(container)).toBe(HEADLINE_TEXT);
    expect(container.querySelector(".is-on")).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });
});
