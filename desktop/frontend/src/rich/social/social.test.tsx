import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LocaleCode } from "../../i18n/types";
import { richEn, richEs } from "../../i18n/areas/rich";
import { ToastProvider } from "../../look/toast/ToastProvider";
import { mediaRefusal, socialClient, type SocialClient } from "./socialClient";
import { freshDraftId, SocialDraftStore, socialPanelApi, splitHashtags } from "./socialDrafts";
import { socialErrorText } from "./socialErrors";
import { parseSocialLink, platformComposeUrl } from "./socialLinks";
import { publishOutcome } from "./socialPosting";
import { SocialPanel } from "./SocialPanel";

describe("the draft store", () => {
  it("keeps typed hashtags as names: with and without #, commas, spaces, empty items, twelve at most", () => {
    expect(splitHashtags("#launch, product ,, #  #3d   ux")).toEqual(["launch", "product", "3d", "ux"]);
    expect(splitHashtags(Array.from({ length: 13 }, (_, i) => `#t${i}`).join(" "))).toHaveLength(12);
    expect(splitHashtags(Array.from({ length: 13 }, (_, i) => `#t${i}`).join(" ")).at(-1)).toBe("t11");
  });

  it("a finished stream draft without platforms keeps its own, and the active platform stays", () => {
    const store = new SocialDraftStore(() => 5);
    store.startDraft({ draft_id: "d1", title: "Launch" });
    expect(store.getState()).toMatchObject({ activeDraftId: "d1", activePlatformId: null, panelOpen: true });
    store.finishDraft({
      draft_id: "d1",
      platforms: [
        { id: "x", text: "hi", enabled: false },
        { id: "linkedin", text: "hello" },
      ],
      hashtags: ["#a"],
    });
    expect(store.getState().activePlatformId).toBe("linkedin");
    store.setActivePlatformId("x");
    store.finishDraft({ draft_id: "d1", platforms: [], title: "Launch 2", capabilities: { publish: true } });
    const d = store.getState().drafts.d1;
    expect(d.platforms.map((p) => [p.id, p.display_name, p.max_chars, p.enabled])).toEqual([
      ["x", "X", 280, false],
      ["linkedin", "LinkedIn", 280, true],
    ]);
    expect([d.title, d.streaming, d.capabilities.publish, d.capabilities.copy, store.getState().activePlatformId]).toEqual([
      "Launch 2",
      false,
      true,
      true,
      "x",
    ]);
  });

  it("a stream draft without an id gets draft-<time>; a failure keeps the draft with its message", () => {
    const store = new SocialDraftStore(() => 42);
    store.startDraft({});
    expect(store.getState().activeDraftId).toBe("draft-42");
    store.failDraft({ message: " " });
    expect(store.getState().drafts["draft-42"]).toMatchObject({ streaming: false, error: "Social draft failed" });
  });

  it("a saved draft without max_chars gets 280, its seconds become an ISO time and a local media path is dropped", () => {
    const store = new SocialDraftStore();
    expect(store.hydrateSavedDraft({ title: "x" })).toBe(false);
    store.hydrateSavedDraft({
      draft_id: "s1",
      scheduled_at: 1_800_000_000,
      payload: {
        title: "P",
        platforms: [
          { id: "threads", text: "abc", enabled: false },
          { id: "x", text: "" },
        ],
        media_url: "/tmp/a.png",
      },
    });
    const d = store.getState().drafts.s1;
    expect(d.platforms[0]).toMatchObject({
      id: "threads",
      display_name: "Threads",
      max_chars: 280,
      char_count: 3,
      enabled: false,
      actions: [{ type: "copy" }],
    });
    expect([d.title, d.scheduledAt, d.mediaUrl, d.status, store.getState().activePlatformId]).toEqual(["P", "2027-01-15T08:00:00.000Z", null, "draft", "x"]);
  });

  it("fresh drafts get fresh ids without hyphens and the five platforms", () => {
    const store = new SocialDraftStore();
    store.openFreshComposerDraft("");
    const first = store.getState().activeDraftId!;
    store.openFreshComposerDraft("Again");
    const second = store.getState().activeDraftId!;
    expect(first).not.toBe(second);
    expect(first).toMatch(/^[0-9a-f]{32}$/);
    expect(store.getState().drafts[first].title).toBe("Social draft");
    expect(store.getState().drafts[second].platforms.map((p) => `${p.id}:${p.max_chars}`)).toEqual([
      "linkedin:3000",
      "instagram:2200",
      "threads:500",
      "tiktok:2200",
      "youtube:5000",
    ]);
    expect(freshDraftId()).not.toContain("-");
  });

  it("opening the composer draft keeps a finished open draft and replaces a streaming one", () => {
    const store = new SocialDraftStore();
    store.openComposerDraft("A");
    const a = store.getState().activeDraftId;
    store.openComposerDraft("B");
    expect(store.getState().activeDraftId).toBe(a);
    store.startDraft({ draft_id: "s" });
    store.openComposerDraft("C");
    expect(store.getState().activeDraftId).not.toBe("s");
  });
});

describe("links and texts", () => {
  it.each([
    ["corvantis://social-oauth?provider=LinkedIn&ok=1", { provider: "linkedin", ok: true, reason: "" }],
    ["corvantis://open/social-oauth?social_oauth=x&ok=0&reason=denied", { provider: "x", ok: false, reason: "denied" }],
    ["corvantis://social-oauth?ok=1", null],
    ["corvantis://auth?code=1", null],
    ["not a link", null],
  ])("%s reads as %j", (href, result) => expect(parseSocialLink(href)).toEqual(result));

  it("builds the platforms' web composers with their query keys and cuts", () => {
    const long = "a".repeat(600);
    expect(new URL(platformComposeUrl("x", `  ${long}  `)!).searchParams.get("text")).toHaveLength(280);
    expect(new URL(platformComposeUrl("threads", long)!).searchParams.get("text")).toHaveLength(500);
    expect(new URL(platformComposeUrl("bluesky", long)!).searchParams.get("text")).toHaveLength(300);
    expect(new URL(platformComposeUrl("linkedin", "t", " https://m.test/a.png ")!).searchParams.get("url")).toBe("https://m.test/a.png");
    expect(new URL(platformComposeUrl("linkedin", "t")!).searchParams.get("shareActive")).toBe("true");
    expect(new URL(platformComposeUrl("facebook", long)!).searchParams.get("quote")).toHaveLength(500);
    expect(new URL(platformComposeUrl("pinterest", "d", "https://m.test/p.png")!).searchParams.get("url")).toBe("https://m.test/p.png");
    expect(platformComposeUrl("tiktok", "t")).toMatch(/upload/);
    expect(platformComposeUrl("mastodon", "t")).toBeNull();
  });

  it.each([
    ["x_credits_depleted", "X API credits depleted — check your developer plan"],
    ["threads_not_connected", "Connect an account first"],
    ["tiktok_token_expired", "Session expired — reconnect the account"],
    ["schedule_in_past", "Pick a time at least 30 seconds in the future"],
    ["tiktok_public_video_required", "TikTok needs a video — pick an MP4 or MOV file"],
    ["something_new", "Publish failed"],
    [undefined, "Publish failed"],
  ])("error %s reads %s", (code, text) => expect(socialErrorText(code, richEn)).toBe(text));

  it("has the Spanish text of a code", () => {
    expect(socialErrorText("x_credits_depleted", richEs)).toBe("Sin créditos de API de X — revisa tu plan de desarrollador");
  });

  it.each([
    [{ size: 9 * 1000 * 1000, type: "image/png" }, "media_too_large"],
    [{ size: 90 * 1024 * 1024, type: "video/mp4" }, null],
    [{ size: 101 * 1024 * 1024, type: "video/mp4" }, "media_too_large"],
    [{ size: 10, type: "application/pdf" }, "media_type_unsupported"],
  ])("a file %j is refused with %s", (file, refusal) => expect(mediaRefusal(file)).toBe(refusal));

  it("tells a post that reached all, some or none of its accounts", () => {
    const targets = [{ id: "linkedin" }, { id: "instagram" }] as never;
    expect(publishOutcome([{ ok: true }, { ok: true }], targets, richEn)).toEqual({ text: "Posted to connected accounts", tone: "success", composed: true });
    expect(publishOutcome([{ ok: true }, { ok: false, error: "instagram_media_required" }], targets, richEn)).toEqual({
      text: "Posted to some accounts — see details · Instagram: Instagram needs an image — add a media URL or photo",
      tone: "error",
      composed: true,
    });
    expect(publishOutcome([{ ok: true }], targets, richEn)).toEqual({
      text: "Posted to some accounts — see details · Instagram: Publish failed",
      tone: "error",
      composed: true,
    });
    expect(publishOutcome([{ ok: false, error: "x_rate_limited" }, { ok: false }], targets, richEn)).toEqual({
      text: "Rate limit hit — try again in a few minutes",
      tone: "error",
      composed: false,
    });
  });
});

describe("the social client", () => {
  it("sends the headers and percent-encodes ids; a failure carries the detail or names the path", async () => {
    const calls: [string, RequestInit][] = [];
    const answers = [new Response("", { status: 200 }), new Response(JSON.stringify({ detail: "nope" }), { status: 400 }), new Response("x", { status: 500 })];
    const fetcher = async (url: RequestInfo | URL, init?: RequestInit) => {
      calls.push([String(url), init!]);
      return answers.shift()!;
    };
    const c = socialClient("tok", { base: "https://svc.test", fetch: fetcher as typeof fetch });
    expect(await c.deleteDraft("a/b c")).toBeUndefined();
    await expect(c.getDraft("x")).rejects.toThrow("nope");
    await expect(c.listDrafts()).rejects.toThrow("social /drafts failed (500)");
    expect(calls[0][0]).toBe("https://svc.test/api/social/drafts/a%2Fb%20c");
    expect(calls[0][1]).toMatchObject({
      method: "DELETE",
      headers: { "Content-Type": "application/json", "ngrok-skip-browser-warning": "true", Authorization: "Bearer tok" },
    });
  });
});

// ---- the panel --------------------------------------------------------------------------------

function fakeClient(overrides: Partial<SocialClient> = {}) {
  const base = {
    capabilities: vi.fn(async () => ({ schedule_publish: true, oauth_linkedin_configured: true })),
    listAccounts: vi.fn(async () => ({ items: [] as { platform: string; connected: boolean }[] })),
    listDrafts: vi.fn(async () => ({ items: [], ttl_days: 5 })),
    getDraft: vi.fn(),
    saveDraft: vi.fn(async () => ({})),
    deleteDraft: vi.fn(),
    uploadMedia: vi.fn(async () => ({ media_url: "https://m.test/v.mp4" })),
    disconnectAccount: vi.fn(),
    oauthStart: vi.fn(),
    publish: vi.fn(async () => ({ results: [] })),
    schedule: vi.fn(async () => ({})),
    cancelSchedule: vi.fn(),
    listSchedule: vi.fn(),
  };
  return { ...base, ...overrides } as unknown as SocialClient & typeof base;
}

function Harness({ store, client, locale = "en" }: { store: SocialDraftStore; client: SocialClient; locale?: LocaleCode }) {
  const [state, setState] = [store.getState(), null];
  void setState;
  return <SocialPanel social={socialPanelApi(store, state)} accessToken="tok" locale={locale} onClose={() => {}} client={() => client} />;
}

function renderPanel(store: SocialDraftStore, client: SocialClient, locale: LocaleCode = "en") {
  const utils = render(
    <ToastProvider>
      <Harness store={store} client={client} locale={locale} />
    </ToastProvider>,
  );
  const rerender = () =>
    utils.rerender(
      <ToastProvider>
        <Harness store={store} client={client} locale={locale} />
      </ToastProvider>,
    );
  store.subscribe(rerender);
  return utils;
}

describe("the social panel", () => {
  afterEach(() => vi.restoreAllMocks());

  it("counts in red above the limit and warns of the cut after an edit; amber above 90 %", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "instagram", display_name: "Instagram", max_chars: 2200, text: "a".repeat(2700) }] });
    renderPanel(store, fakeClient());
    expect(screen.getByTestId("social-count")).toHaveStyle({ color: "#ff6b6b" });
    expect(screen.getByTestId("social-count")).toHaveTextContent("2700 / 2200");
    expect(screen.queryByText("This exceeds the platform limit and will be cut off.")).toBeNull();
    act(() => fireEvent.change(screen.getByRole("textbox", { name: "Post text" }), { target: { value: "b".repeat(2600) } }));
    expect(screen.getByText("This exceeds the platform limit and will be cut off.")).toBeInTheDocument();
    act(() => fireEvent.change(screen.getByRole("textbox", { name: "Post text" }), { target: { value: "b".repeat(2000) } }));
    expect(screen.getByTestId("social-count")).toHaveStyle({ color: "#F5A623" });
    act(() => fireEvent.change(screen.getByRole("textbox", { name: "Post text" }), { target: { value: "b".repeat(1980) } }));
    expect(screen.getByTestId("social-count")).toHaveStyle({ color: "#4CAF50" });
  });

  it.each<[LocaleCode, string[], string[]]>([
    [
      "en",
      ["Social", "Your drafts", "Press Edit on a draft to change its caption and post.", "Include or exclude this platform · X"],
      ["Edit", "Add image", "Post all", "Save"],
    ],
    [
      "es",
      ["Social", "Tus borradores", "Pulsa Editar en un borrador para cambiar su texto y publicarlo.", "Incluir o excluir esta plataforma · X"],
      ["Editar", "Añadir imagen", "Publicar todo", "Guardar"],
    ],
  ])("in %s the panel reads its own texts", async (locale, texts, buttons) => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "x", display_name: "X", max_chars: 280, text: "hi" }] });
    const client = fakeClient({ listDrafts: vi.fn(async () => ({ items: [{ draft_id: "s1", title: "Launch" }], ttl_days: 3 })) } as never);
    renderPanel(store, client, locale);
    for (const button of buttons) expect(await screen.findByText(button, { selector: "button" })).toBeInTheDocument();
    const [eyebrow, drafts, hint, toggle] = texts;
    expect(document.querySelector(".social-eyebrow")).toHaveTextContent(eyebrow);
    expect(screen.getByRole("heading", { name: drafts })).toBeInTheDocument();
    expect(screen.getByText(hint)).toBeInTheDocument();
    expect(screen.getByLabelText(toggle)).toBeInTheDocument();
  });

  // A saved draft's picture loads as every other picture does: https or the service's own, never a plain
  // http address or a file on this computer.
  it.each([
    ["https://m.test/a.png", true],
    ["http://192.168.1.1/a.png", false],
    ["http://127.0.0.1:8080/a.png", false],
    ["file:///etc/passwd", false],
  ])("a saved draft's thumbnail at %s shows: %s", async (thumb, shown) => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "x", text: "hi" }] });
    const client = fakeClient({
      listDrafts: vi.fn(async () => ({ items: [{ draft_id: "s1", title: "Launch", media_thumb_url: thumb }], ttl_days: 3 })),
    } as never);
    renderPanel(store, client);
    const list = await screen.findByTestId("social-drafts");
    expect(list.querySelector("img")?.getAttribute("src") ?? null).toBe(shown ? thumb : null);
  });

  it("Post all with nothing connected opens the active platform's composer; TikTok opens its upload page", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "tiktok", text: "clip" }] });
    const client = fakeClient();
    renderPanel(store, client);
    fireEvent.click(screen.getByRole("button", { name: "Post all" }));
    await waitFor(() => expect(open).toHaveBeenCalledWith("https://www.tiktok.com/upload", "_blank", "noopener,noreferrer"));
    expect(client.publish).not.toHaveBeenCalled();
  });

  it("a platform without a composer asks to connect an account", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "mastodon", text: "toot" }] });
    renderPanel(store, fakeClient());
    fireEvent.click(screen.getByRole("button", { name: "Post" }));
    expect(await screen.findByText("Connect an account first")).toBeInTheDocument();
  });

  it("publishes to the connected platforms and tells a partial post in the error tone", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({
      draft_id: "d",
      platforms: [
        { id: "linkedin", text: "hello" },
        { id: "x", text: "hi" },
        { id: "threads", text: "" },
      ],
    });
    const client = fakeClient({
      listAccounts: vi.fn(async () => ({
        items: [
          { platform: "linkedin", connected: true, account_handle: "ada" },
          { platform: "x", connected: true },
          { platform: "threads", connected: true },
        ],
      })),
      publish: vi.fn(async () => ({ results: [{ ok: true }, { ok: false, error: "x_forbidden" }] })),
    });
    renderPanel(store, client);
    expect(await screen.findByText("@ada")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Post all" }));
    const toast = await screen.findByText(/Posted to some accounts — see details/);
    expect(toast.textContent).toContain("X: The platform denied the request — reconnect the account or check app permissions");
    expect(client.publish).toHaveBeenCalledWith({ draft_id: "d", platforms: ["linkedin", "x"], variants: { linkedin: "hello", x: "hi" }, media_url: null });
    expect(store.getState().drafts.d.status).toBe("composed");
  });

  it("refuses a 9 MB picture and uploads a 90 MB video", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "linkedin", text: "hello" }] });
    const client = fakeClient();
    renderPanel(store, client);
    const input = screen.getByTestId("social-media-input");
    const big = new File([new Uint8Array(1)], "big.png", { type: "image/png" });
    Object.defineProperty(big, "size", { value: 9 * 1000 * 1000 });
    fireEvent.change(input, { target: { files: [big] } });
    // The toast drops a closing full stop.
    expect(await screen.findByText("File is too large")).toBeInTheDocument();
    const video = new File([new Uint8Array(1)], "clip.mp4", { type: "video/mp4" });
    Object.defineProperty(video, "size", { value: 90 * 1024 * 1024 });
    fireEvent.change(input, { target: { files: [video] } });
    await waitFor(() => expect(store.getState().drafts.d.mediaUrl).toBe("https://m.test/v.mp4"));
    expect(client.uploadMedia).toHaveBeenCalledTimes(1);
  });

  it("names the date button by what it is for and what it shows", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "linkedin", text: "hello" }] });
    renderPanel(store, fakeClient({ listAccounts: vi.fn(async () => ({ items: [] })) }));
    expect(await screen.findByRole("button", { name: "Schedule: Pick a date" })).toHaveTextContent("Pick a date");
    act(() => store.setScheduledAt("2030-03-04T10:30"));
    expect(screen.getByRole("button", { name: /^Schedule: .*2030/ })).toBeInTheDocument();
  });

  it("a schedule in the past asks for a later time", async () => {
    const store = new SocialDraftStore();
    store.finishDraft({ draft_id: "d", platforms: [{ id: "linkedin", text: "hello" }], scheduled_at: "2026-01-01T10:00:00.000Z" });
    const client = fakeClient({
      listAccounts: vi.fn(async () => ({ items: [{ platform: "linkedin", connected: true }] })),
      schedule: vi.fn(async () => {
        throw new Error("schedule_in_past");
      }),
    });
    renderPanel(store, client);
    const button = await screen.findByText("Schedule", { selector: "button" });
    await waitFor(() => expect(client.listAccounts).toHaveBeenCalled());
    await act(async () => {});
    fireEvent.click(button);
    expect(await screen.findByText("Pick a time at least 30 seconds in the future")).toBeInTheDocument();
  });
});
