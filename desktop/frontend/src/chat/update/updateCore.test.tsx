import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { en } from "../../i18n/tables";
import type { UpdateNote, UpdateOffer, UpdatePhase } from "../../shell/update/appUpdate";
import { RELEASE_NOTE_ICONS } from "../../update/releaseNoteIcons";
import { UpdatePrompt } from "./UpdatePrompt";
import { STARTUP_CHECK_DELAY_MS, UpdateCore, type UpdateDeps } from "../../update/updateCore";
import { useAppUpdates } from "./useAppUpdates";

/** An offer whose install fails while `failures` is above zero, recording each run. */
function offerOf(version = "0.2.0", notes?: string) {
  const runs: UpdatePhase[][] = [];
  let failures = 0;
  const offer: UpdateOffer = {
    version,
    currentVersion: "0.1.49",
    ...(notes ? { notes } : {}),
    install: async (report) => {
      const seen: UpdatePhase[] = [];
      runs.push(seen);
      report?.("downloading");
      seen.push("downloading");
      if (failures-- > 0) throw new Error("the update was not installed: authorisation refused");
      report?.("installing");
      seen.push("installing");
    },
  };
  return { offer, runs, failWith: (n: number) => (failures = n) };
}

function core(over: Partial<UpdateDeps> = {}) {
  const deps: UpdateDeps = {
    inShell: () => true,
    check: vi.fn(async () => null),
    beforeInstall: async () => undefined,
    notify: vi.fn(async () => null),
    ...over,
  };
  return { core: new UpdateCore(deps), deps };
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the window's update state", () => {
  it("skips outside the desktop shell without asking", async () => {
    const { core: c, deps } = core({ inShell: () => false });
    expect(await c.runUpdateCheck()).toBe("skipped");
    expect(c.getState()).toEqual({ offer: null, phase: "idle", busy: false, note: null });
    expect(deps.check).not.toHaveBeenCalled();
  });

  it("a failed install is an error, not busy, keeps the offer, and a second Install works", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { offer, runs, failWith } = offerOf();
    const { core: c } = core({ check: async () => offer });
    expect(await c.runUpdateCheck()).toBe("update-found");
    failWith(1);
    await c.installUpdate();
    expect(c.getState()).toEqual({ offer, phase: "error", busy: false, note: { kind: "authorisation" } });
    await c.installUpdate();
    expect(runs).toEqual([["downloading"], ["downloading", "installing"]]);
    // The program is being replaced: busy stays.
    expect(c.getState()).toMatchObject({ phase: "installing", busy: true });
  });

  it("a failed check keeps an offer on screen as available, and is an error without one", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { offer } = offerOf();
    const check = vi
      .fn<UpdateDeps["check"]>()
      .mockRejectedValueOnce(new Error("offline"))
      .mockResolvedValueOnce(offer)
      .mockRejectedValueOnce(new Error("offline"));
    const { core: c } = core({ check });
    expect(await c.runUpdateCheck()).toBe("error");
    expect(c.getState()).toEqual({ offer: null, phase: "error", busy: false, note: null });
    await c.runUpdateCheck();
    expect(await c.runUpdateCheck()).toBe("error");
    expect(c.getState()).toEqual({ offer, phase: "available", busy: false, note: null });
  });

  it("a check that ends while Install runs leaves the install's phase and offer alone", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { offer } = offerOf();
    const later = offerOf("0.3.0").offer;
    let download!: () => void;
    offer.install = async (report) => {
      report?.("downloading");
      await new Promise<void>((resolve) => (download = resolve));
      report?.("installing");
    };
    // Each pending check reports its phases as the real one does, and ends when its test says so.
    const ends: ((outcome: UpdateOffer | null | Error) => void)[] = [];
    const check = vi.fn<UpdateDeps["check"]>(async ({ onState }) => {
      onState?.("checking");
      const outcome = await new Promise<UpdateOffer | null | Error>((resolve) => ends.push(resolve));
      if (outcome instanceof Error) throw outcome;
      onState?.(outcome ? "available" : "idle");
      return outcome;
    });
    const { core: c } = core({ check });
    const first = c.runUpdateCheck();
    ends[0](offer);
    expect(await first).toBe("update-found");
    const pending = [c.runUpdateCheck(), c.runUpdateCheck(), c.runUpdateCheck()];
    const installing = c.installUpdate();
    await vi.waitFor(() => expect(download).toBeTypeOf("function"));
    expect(c.getState()).toEqual({ offer, phase: "downloading", busy: true, note: null });
    ends[1](later);
    ends[2](null);
    ends[3](new Error("offline"));
    expect(await Promise.all(pending)).toEqual(["update-found", "up-to-date", "error"]);
    // A check started during the install changes nothing either.
    const during = c.runUpdateCheck();
    ends[4](null);
    expect(await during).toBe("up-to-date");
    expect(c.getState()).toEqual({ offer, phase: "downloading", busy: true, note: null });
    download();
    await installing;
    expect(c.getState()).toEqual({ offer, phase: "installing", busy: true, note: null });
  });

  it("Later drops the offer, and the next check offers the same version again", async () => {
    const { offer } = offerOf();
    const { core: c } = core({ check: async () => offer });
    await c.runUpdateCheck();
    c.dismissUpdate();
    expect(c.getState()).toEqual({ offer: null, phase: "idle", busy: false, note: null });
    expect(await c.runUpdateCheck()).toBe("update-found");
    expect(c.getState().offer?.version).toBe("0.2.0");
  });
});

function Host({ c, token = null }: { c: UpdateCore; token?: string | null }) {
  useAppUpdates(c, { token, locale: "en", displayName: "Ana", defaultNotes: en.updateReleaseNotes });
  return null;
}

describe("the start-up check and the notice", () => {
  it("checks once 4 s after mounting, and not at all when unmounted first", async () => {
    vi.useFakeTimers();
    const { core: c, deps } = core();
    const { unmount } = render(<Host c={c} />);
    await act(async () => void vi.advanceTimersByTime(STARTUP_CHECK_DELAY_MS - 1));
    expect(deps.check).not.toHaveBeenCalled();
    await act(async () => void vi.advanceTimersByTime(1));
    await act(async () => void vi.advanceTimersByTime(10 * STARTUP_CHECK_DELAY_MS));
    expect(deps.check).toHaveBeenCalledTimes(1);
    unmount();
    const other = core();
    const second = render(<Host c={other.core} />);
    second.unmount();
    await act(async () => void vi.advanceTimersByTime(2 * STARTUP_CHECK_DELAY_MS));
    expect(other.deps.check).not.toHaveBeenCalled();
  });

  it("tells the service once a token exists, with the language's default notes when the offer has none", async () => {
    const { offer } = offerOf(" 0.2.0 ");
    const { core: c, deps } = core({ check: async () => offer });
    const view = render(<Host c={c} />);
    await act(() => c.runUpdateCheck());
    expect(deps.notify).not.toHaveBeenCalled();
    view.rerender(<Host c={c} token="tok" />);
    expect(deps.notify).toHaveBeenCalledWith({ accessToken: "tok", version: "0.2.0", notes: en.updateReleaseNotes, locale: "en", displayName: "Ana" });
    view.rerender(<Host c={c} token="tok-2" />);
    expect(deps.notify).toHaveBeenCalledTimes(2);
  });
});

function renderPrompt(phase: UpdatePhase, busy = false, notes?: string, note: UpdateNote | null = null) {
  const onInstall = vi.fn();
  const onLater = vi.fn();
  render(<UpdatePrompt offer={offerOf("0.2.0", notes).offer} phase={phase} busy={busy} note={note} onInstall={onInstall} onLater={onLater} />);
  return { onInstall, onLater };
}

describe("UpdatePrompt", () => {
  it("leads each note with the six icons in turn", () => {
    renderPrompt("available", false, Array.from({ length: 8 }, (_, i) => `- note ${i}`).join("\n"));
    const icons = [...document.querySelectorAll(".update-note svg")].map((s) => s.getAttribute("data-icon"));
    expect(icons).toEqual([0, 1, 2, 3, 4, 5, 0, 1].map((i) => RELEASE_NOTE_ICONS[i].name));
    expect(RELEASE_NOTE_ICONS.map((i) => i.name)).toEqual([
      "eva:checkmark-fill",
      "solar:magic-stick-3-linear",
      "solar:bolt-linear",
      "solar:shield-check-linear",
      "solar:widget-2-linear",
      "solar:refresh-linear",
    ]);
  });

  it("is closed by no click on the overlay", () => {
    const { onInstall, onLater } = renderPrompt("available");
    fireEvent.click(screen.getByTestId("update-overlay"));
    expect(screen.getByRole("dialog", { name: en.updatePromptTitle })).toBeInTheDocument();
    expect(onInstall).not.toHaveBeenCalled();
    expect(onLater).not.toHaveBeenCalled();
  });

  // A dialog as the hubs are: the focus inside and Tab going round its buttons. No key closes it: Escape
  // is taken (never reaching the screen behind, where it would stop a running answer) and does nothing.
  it.each([
    ["available", false],
    ["error", false],
    ["installing", true],
    ["downloading", true],
  ] as const)("holds the focus and takes Escape without closing in phase %s", (phase, busy) => {
    const { onInstall, onLater } = renderPrompt(phase, busy);
    const dialog = screen.getByRole("dialog", { name: en.updatePromptTitle });
    expect(dialog.contains(document.activeElement)).toBe(true);
    if (!busy) {
      const [later, install] = [screen.getByRole("button", { name: en.updateLater }), screen.getByRole("button", { name: en.updateInstall })];
      install.focus();
      fireEvent.keyDown(document.activeElement!, { key: "Tab" });
      expect(document.activeElement).toBe(later);
      fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
      expect(document.activeElement).toBe(install);
    }
    const behind = vi.fn((e: KeyboardEvent) => e.key === "Escape" && !e.defaultPrevented);
    window.addEventListener("keydown", behind);
    try {
      fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    } finally {
      window.removeEventListener("keydown", behind);
    }
    expect(behind.mock.results.filter((r) => r.value === true)).toEqual([]);
    expect(onLater).not.toHaveBeenCalled();
    expect(onInstall).not.toHaveBeenCalled();
    expect(dialog).toBeInTheDocument();
  });

  it.each([
    ["available", false, en.updatePromptAvailable, true, en.updateInstall],
    ["downloading", true, en.updatePromptDownloading, false, en.updateInstalling],
    ["installing", true, en.updatePromptInstalling, false, en.updateInstalling],
    ["error", false, en.updatePromptInstallError, true, en.updateInstall],
  ] as const)("in phase %s: buttons disabled %s, lead, notes shown %s", (phase, disabled, lead, notes, install) => {
    renderPrompt(phase, phase === "downloading" || phase === "installing");
    expect(screen.getByRole("status")).toHaveTextContent(lead);
    expect(screen.getByRole("button", { name: en.updateLater }).hasAttribute("disabled")).toBe(disabled);
    expect(screen.getByRole("button", { name: install }).hasAttribute("disabled")).toBe(disabled);
    // Without notes of its own, the offer shows the language's default list.
    expect(screen.queryAllByRole("listitem")).toHaveLength(notes ? en.updateReleaseNotes.length : 0);
  });

  it.each([
    ["installing", { kind: "password" }, en.updatePromptInstalling, en.updatePromptAdminPassword],
    ["error", { kind: "authorisation" }, en.updatePromptInstallError, en.updateFailAuthorisation],
    ["error", { kind: "signature" }, en.updatePromptInstallError, en.updateFailSignature],
    ["error", { kind: "package-manager", status: 100 }, en.updatePromptInstallError, en.updateFailPackageManager(100)],
    ["error", { kind: "download" }, en.updatePromptInstallError, en.updateFailDownload],
    ["error", null, en.updatePromptInstallError, null],
    // A line outside the phase it was given in is not shown.
    ["available", { kind: "authorisation" }, en.updatePromptAvailable, null],
    ["error", { kind: "password" }, en.updatePromptInstallError, null],
  ] as const)("in phase %s with %j: the lead and the line under it", (phase, note, lead, line) => {
    renderPrompt(phase, phase === "installing", undefined, note);
    expect(screen.getByRole("status")).toHaveTextContent(lead);
    expect(screen.queryByTestId("update-note-line")?.textContent ?? null).toBe(line);
  });
});
