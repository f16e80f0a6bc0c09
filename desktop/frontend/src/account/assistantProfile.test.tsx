import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setLocaleCode } from "../i18n/locale";
import { en, es } from "../i18n/tables";
import {
  addMemory,
  deleteMemory,
  editMemory,
  fetchAssistantProfile,
  fetchMemories,
  saveAssistantProfile,
  setMemoriesEnabled,
  uploadAvatar,
  AVATAR_NOT_SIGNED_IN,
  AVATAR_UPLOAD_TIME_LIMIT_MS,
  DEFAULT_ASSISTANT_PROFILE,
  type MemoriesState,
} from "./assistantProfile";
import { MemorySection, PersonaSection } from "./ProfileSections";
import { SERVICE_URL_NOT_CONFIGURED } from "../service/serviceUrl";

const BASE = "http://127.0.0.1:8787";

interface Call {
  method: string;
  path: string;
  body: unknown;
  auth: string | null;
}

/** A fake service: each request takes the next answer of its "METHOD path" queue (or a held promise). */
function fakeFetch() {
  const calls: Call[] = [];
  const answers = new Map<string, (Response | Promise<Response>)[]>();
  const fetchFn = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const method = init.method ?? "GET";
    const headers = new Headers(init.headers);
    const body = typeof init.body === "string" ? JSON.parse(init.body) : (init.body ?? null);
    calls.push({ method, path: url.pathname, body, auth: headers.get("authorization") });
    const queue = answers.get(`${method} ${url.pathname}`) ?? [];
    const next = queue.shift();
    if (!next) throw new TypeError("Failed to fetch");
    return next;
  });
  vi.stubGlobal("fetch", fetchFn);
  return {
    calls,
    answer(key: string, ...responses: (Response | Promise<Response>)[]) {
      answers.set(key, [...(answers.get(key) ?? []), ...responses]);
    },
    /** An answer the test releases later. */
    held(key: string) {
      let release!: (r: Response) => void;
      this.answer(key, new Promise<Response>((r) => (release = r)));
      return release;
    },
  };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
const memories = (n: number, extra: Partial<MemoriesState> = {}): MemoriesState => ({
  enabled: true,
  memories: Array.from({ length: n }, (_, i) => ({ id: `m${i}`, text: `fact number ${i}` })),
  limit: 40,
  max_text_chars: 280,
  ...extra,
});
const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("the service requests", () => {
  it("send the bearer token and the bodies to their paths, encoding memory ids", async () => {
    const f = fakeFetch();
    f.answer("PUT /api/user/memories/settings", json(memories(0, { enabled: false })));
    f.answer("POST /api/user/memories", json(memories(1)));
    f.answer("PATCH /api/user/memories/a%2Fb%20c", json(memories(1)));
    f.answer("DELETE /api/user/memories/a%2Fb%20c", json(memories(0)));
    expect((await setMemoriesEnabled("tok", false))?.enabled).toBe(false);
    expect((await addMemory("tok", "likes metres"))?.memories).toHaveLength(1);
    await editMemory("tok", "a/b c", "likes feet");
    await deleteMemory("tok", "a/b c");
    expect(f.calls).toEqual([
      { method: "PUT", path: "/api/user/memories/settings", body: { enabled: false }, auth: "Bearer tok" },
      { method: "POST", path: "/api/user/memories", body: { text: "likes metres" }, auth: "Bearer tok" },
      { method: "PATCH", path: "/api/user/memories/a%2Fb%20c", body: { text: "likes feet" }, auth: "Bearer tok" },
      { method: "DELETE", path: "/api/user/memories/a%2Fb%20c", body: null, auth: "Bearer tok" },
    ]);
  });

  it("read a persona answer as the persona's own fields: stray members dropped, a voice or accent that is not a text is none", async () => {
    const f = fakeFetch();
    f.answer("GET /api/user/assistant-profile", json({ tone: "direct", voice_id: 7, orb_accent: "#f80", plan: "pro", preferred_name: 3 }));
    f.answer("PUT /api/user/assistant-profile", json({ humor: "light", voice_id: "v1", orb_accent: { r: 1 }, user_id: "u-1" }));
    const loaded = await fetchAssistantProfile("tok");
    expect(loaded).toEqual({ ...DEFAULT_ASSISTANT_PROFILE, tone: "direct", orb_accent: "#f80" });
    expect(await saveAssistantProfile("tok", loaded)).toEqual({ ...DEFAULT_ASSISTANT_PROFILE, humor: "light", voice_id: "v1" });
    expect(f.calls[1].body).toEqual(loaded);
  });

  it("read missing members of a memories answer as their defaults", async () => {
    const f = fakeFetch();
    f.answer("GET /api/user/memories", json({ memories: "none", limit: -3 }));
    expect(await fetchMemories("tok")).toEqual({ enabled: true, memories: [], limit: 40, max_text_chars: 280 });
  });

  const failures: [string, () => Promise<Response>][] = [
    ["a 500", async () => json({ detail: "boom" }, 500)],
    ["a 401", async () => json({ detail: "Not authenticated" }, 401)],
    ["a network failure", async () => Promise.reject(new TypeError("Failed to fetch"))],
  ];
  it.each(failures)("answer the defaults for reads and null for writes after %s", async (_name, failure) => {
    const f = fakeFetch();
    for (const key of [
      "GET /api/user/assistant-profile",
      "PUT /api/user/assistant-profile",
      "GET /api/user/memories",
      "PUT /api/user/memories/settings",
      "POST /api/user/memories",
      "PATCH /api/user/memories/x",
      "DELETE /api/user/memories/x",
    ]) {
      f.answer(key, failure());
    }
    expect(await fetchAssistantProfile("tok")).toEqual(DEFAULT_ASSISTANT_PROFILE);
    expect(await saveAssistantProfile("tok", { ...DEFAULT_ASSISTANT_PROFILE })).toBeNull();
    expect(await fetchMemories("tok")).toEqual(memories(0));
    expect(await Promise.all([setMemoriesEnabled("tok", true), addMemory("tok", "ab"), editMemory("tok", "x", "ab"), deleteMemory("tok", "x")])).toEqual([
      null,
      null,
      null,
      null,
    ]);
  });

  it("without a base address or a token send nothing: reads give the defaults and writes null", async () => {
    const f = fakeFetch();
    for (const [setting, token] of [
      ["", "tok"],
      [BASE, null],
    ] as const) {
      vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", setting);
      expect(await fetchAssistantProfile(token)).toEqual(DEFAULT_ASSISTANT_PROFILE);
      expect(await fetchMemories(token)).toEqual(memories(0));
      expect(await saveAssistantProfile(token, { ...DEFAULT_ASSISTANT_PROFILE })).toBeNull();
      expect(await Promise.all([setMemoriesEnabled(token, true), addMemory(token, "ab"), editMemory(token, "x", "ab"), deleteMemory(token, "x")])).toEqual([
        null,
        null,
        null,
        null,
      ]);
    }
    expect(f.calls).toEqual([]);
  });
});

describe("uploadAvatar", () => {
  it("fails without sending when the base address or the token is missing", async () => {
    const f = fakeFetch();
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", "");
    await expect(uploadAvatar("tok", new Blob(["x"]))).rejects.toThrow(SERVICE_URL_NOT_CONFIGURED);
    vi.stubEnv("VITE_CORVANTIS_SERVICE_URL", BASE);
    for (const token of [null, ""]) await expect(uploadAvatar(token, new Blob(["x"]))).rejects.toThrow(AVATAR_NOT_SIGNED_IN);
    expect(f.calls).toEqual([]);
  });

  it("gives up an upload that does not answer within its time limit", async () => {
    const limit = new AbortController();
    const timeout = vi.spyOn(AbortSignal, "timeout").mockReturnValue(limit.signal);
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_input: RequestInfo | URL, init: RequestInit = {}) =>
          new Promise<Response>((_, reject) => init.signal?.addEventListener("abort", () => reject(init.signal?.reason))),
      ),
    );
    try {
      const result = uploadAvatar("tok", new Blob(["x"], { type: "image/jpeg" }));
      expect(timeout).toHaveBeenCalledWith(AVATAR_UPLOAD_TIME_LIMIT_MS);
      limit.abort(new DOMException("The operation timed out.", "TimeoutError"));
      await expect(result).rejects.toThrow("timed out");
    } finally {
      timeout.mockRestore();
    }
  });

  const cases: [string, Response, string][] = [
    ["detail", json({ detail: "Image too large", error: "big" }, 413), "Image too large"],
    ["error", json({ error: "storage offline" }, 500), "storage offline"],
    ["neither", json({}, 500), "Avatar upload failed (500)"],
    ["a body that is not JSON", new Response("<html>", { status: 502 }), "Avatar upload failed (502)"],
    ["a success without url", json({ ok: true }), "Avatar upload failed (200)"],
  ];
  it.each(cases)("fails with the answer's words: %s", async (_name, answer, text) => {
    fakeFetch().answer("POST /api/avatar/upload", answer);
    await expect(uploadAvatar("tok", new Blob(["x"], { type: "image/jpeg" }))).rejects.toThrow(text);
  });

  it("posts the picture as the file field avatar.jpg, typed JPEG when it has no type, to the path it is given", async () => {
    const f = fakeFetch();
    f.answer("POST /api/avatar/agent/abc", json({ url: "https://cdn.test/a.jpg" }));
    expect(await uploadAvatar("tok", new Blob(["jpeg bytes"]), "/api/avatar/agent/abc")).toBe("https://cdn.test/a.jpg");
    const form = f.calls[0].body as FormData;
    const file = form.get("file") as File;
    expect([file.name, file.type, file.size, f.calls[0].auth]).toEqual(["avatar.jpg", "image/jpeg", "jpeg bytes".length, "Bearer tok"]);
  });
});

describe("the persona section", () => {
  beforeEach(() => localStorage.clear());

  it("shows a missing humor as Default and sends default; a cleared name goes as null", async () => {
    const f = fakeFetch();
    f.answer("GET /api/user/assistant-profile", json({ preferred_name: "Ana", tone: "casual", voice_id: "v1" }));
    f.answer("PUT /api/user/assistant-profile", json({ preferred_name: null, tone: "casual" }));
    render(<PersonaSection accessToken="tok" />);
    const name = screen.getByLabelText(en.assistantPersonaNameLabel);
    expect(name).toBeDisabled();
    await settle();
    expect(name).toHaveValue("Ana");
    expect([name.getAttribute("maxLength"), screen.getByLabelText(en.assistantPersonaGreetingLabel).getAttribute("maxLength")]).toEqual(["40", "140"]);
    expect(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaHumorLabel} `) })).toHaveTextContent(en.assistantPersonaHumorDefault);
    expect(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaToneLabel} `) })).toHaveTextContent(en.assistantPersonaToneCasual);
    fireEvent.change(name, { target: { value: "   " } });
    fireEvent.click(screen.getByRole("button", { name: en.assistantPersonaSave }));
    expect(screen.getByRole("button", { name: en.assistantPersonaSaving })).toBeDisabled();
    expect(screen.getByRole("button", { name: en.assistantPersonaReset })).toBeDisabled();
    await settle();
    expect(f.calls[1].body).toEqual({
      preferred_name: null,
      greeting: null,
      tone: "casual",
      verbosity: "default",
      humor: "default",
      voice_id: "v1",
      orb_accent: null,
    });
    expect(screen.getByRole("status")).toHaveTextContent(en.assistantPersonaSaved);
  });

  it("chooses from a list that closes on Escape and on a click outside; reset sends the defaults; a failure keeps the fields", async () => {
    const f = fakeFetch();
    f.answer("GET /api/user/assistant-profile", json({ tone: "formal", greeting: "Hola", voice_id: "v2", orb_accent: "#f80" }));
    render(<PersonaSection accessToken="tok" />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaVerbosityLabel} `) }));
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaVerbosityLabel} `) }));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaVerbosityLabel} `) }));
    fireEvent.click(within(screen.getByRole("listbox")).getByRole("option", { name: en.assistantPersonaVerbosityConcise }));
    expect(screen.getByRole("button", { name: new RegExp(`^${en.assistantPersonaVerbosityLabel} `) })).toHaveTextContent(en.assistantPersonaVerbosityConcise);

    f.answer("PUT /api/user/assistant-profile", json({}, 500));
    fireEvent.click(screen.getByRole("button", { name: en.assistantPersonaReset }));
    await settle();
    // The voice and the accent are not the section's to reset.
    expect(f.calls[1].body).toEqual({ ...DEFAULT_ASSISTANT_PROFILE, voice_id: "v2", orb_accent: "#f80" });
    expect(screen.getByRole("status")).toHaveTextContent(en.assistantPersonaSaveFailed);
    expect(screen.getByLabelText(en.assistantPersonaGreetingLabel)).toHaveValue("Hola");
  });

  it("asks a signed-out user to sign in and sends nothing", () => {
    const f = fakeFetch();
    render(<PersonaSection accessToken={null} />);
    expect(screen.getByText(en.assistantPersonaSignedOutNote)).toBeInTheDocument();
    expect(f.calls).toEqual([]);
  });
});

describe("the memory section", () => {
  async function open(state: MemoriesState, t = en) {
    const f = fakeFetch();
    f.answer("GET /api/user/memories", json(state));
    const notify = vi.fn();
    render(<MemorySection accessToken="tok" notify={notify} />);
    expect(screen.getAllByTestId("memory-placeholder")).toHaveLength(3);
    await settle();
    return { f, notify, field: screen.getByRole("textbox", { name: t.assistantMemoryAdd }), add: screen.getByRole("button", { name: t.assistantMemoryAdd }) };
  }

  it("with 40 memories disables adding; deleting one enables it again", async () => {
    const { f, field, add } = await open(memories(40));
    expect(screen.getByText("40 / 40 memories")).toBeInTheDocument();
    expect(field).toBeDisabled();
    expect(add).toBeDisabled();
    f.answer("DELETE /api/user/memories/m0", json(memories(39)));
    fireEvent.click(screen.getAllByRole("button", { name: en.assistantMemoryDelete })[0]);
    await settle();
    expect(screen.getByText("39 / 40 memories")).toBeInTheDocument();
    expect(field).toBeEnabled();
    fireEvent.change(field, { target: { value: "ok" } });
    expect(add).toBeEnabled();
  });

  it("cannot add or save a text of one character (after trimming), and says why", async () => {
    const { f, field, add } = await open(memories(1));
    expect(field).toHaveAccessibleDescription("");
    fireEvent.change(field, { target: { value: "  x  " } });
    expect(add).toBeDisabled();
    expect(field).toHaveAccessibleDescription("A memory needs at least 2 characters.");
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: en.assistantMemoryEdit }));
    const editField = screen.getByRole("textbox", { name: en.assistantMemoryEdit });
    fireEvent.change(editField, { target: { value: "y" } });
    expect(screen.getByRole("button", { name: en.assistantMemorySaveEdit })).toBeDisabled();
    expect(editField).toHaveAccessibleDescription("A memory needs at least 2 characters.");
    fireEvent.keyDown(editField, { key: "Enter" });
    await settle();
    expect(f.calls.map((c) => c.method)).toEqual(["GET"]);
    fireEvent.keyDown(editField, { key: "Escape" });
    expect(screen.getByText("fact number 0")).toBeInTheDocument();
  });

  it("says in Spanish why a memory is too short", async () => {
    setLocaleCode("es");
    try {
      const { field } = await open(memories(1), es);
      fireEvent.change(field, { target: { value: "x" } });
      expect(field).toHaveAccessibleDescription("Un recuerdo necesita al menos 2 caracteres.");
      fireEvent.change(field, { target: { value: "xy" } });
      expect(field).toHaveAccessibleDescription("");
    } finally {
      setLocaleCode("en");
    }
  });

  it("runs one request at a time: a second waits for the first", async () => {
    const { f, notify, field } = await open(memories(2));
    const releaseAdd = f.held("POST /api/user/memories");
    fireEvent.change(field, { target: { value: "I prefer metres" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(field).toBeDisabled();
    fireEvent.click(screen.getAllByRole("button", { name: en.assistantMemoryDelete })[1]);
    f.answer("DELETE /api/user/memories/m1", json(memories(2)));
    await settle();
    expect(f.calls.map((c) => c.method)).toEqual(["GET", "POST"]);
    releaseAdd(json({ ...memories(2), memories: [...memories(2).memories, { id: "m9", text: "I prefer metres" }] }));
    await settle();
    expect(f.calls.map((c) => c.method)).toEqual(["GET", "POST", "DELETE"]);
    expect(notify.mock.calls).toEqual([
      [en.assistantMemorySaved, "success"],
      [en.assistantMemorySaved, "success"],
    ]);
    expect(field).toHaveValue("");
    expect(field).toBeEnabled();
  });

  it("shows each outcome: a failure keeps the list, the field and edit mode; a success replaces them", async () => {
    const { f, notify, field } = await open(memories(1));
    f.answer("POST /api/user/memories", json({ detail: "no" }, 500));
    fireEvent.change(field, { target: { value: "kept text" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await settle();
    expect(notify).toHaveBeenLastCalledWith(en.assistantMemorySaveFailed, "error");
    expect(field).toHaveValue("kept text");
    expect(screen.getByText("1 / 40 memories")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: en.assistantMemoryEdit }));
    fireEvent.change(screen.getByRole("textbox", { name: en.assistantMemoryEdit }), { target: { value: "fact edited" } });
    f.answer("PATCH /api/user/memories/m0", json({}, 503), json({ ...memories(1), memories: [{ id: "m0", text: "fact edited" }] }));
    fireEvent.click(screen.getByRole("button", { name: en.assistantMemorySaveEdit }));
    await settle();
    expect(notify).toHaveBeenLastCalledWith(en.assistantMemorySaveFailed, "error");
    expect(screen.getByRole("textbox", { name: en.assistantMemoryEdit })).toHaveValue("fact edited");
    fireEvent.click(screen.getByRole("button", { name: en.assistantMemorySaveEdit }));
    await settle();
    expect(notify).toHaveBeenLastCalledWith(en.assistantMemorySaved, "success");
    expect(screen.queryByRole("textbox", { name: en.assistantMemoryEdit })).toBeNull();
    expect(screen.getByText("fact edited")).toBeInTheDocument();

    f.answer("PUT /api/user/memories/settings", json({ ...memories(1), enabled: false }));
    const toggle = screen.getByRole("switch");
    expect(toggle).toHaveTextContent(en.assistantMemoryOn);
    fireEvent.click(toggle);
    await settle();
    expect(f.calls.at(-1)?.body).toEqual({ enabled: false });
    expect(toggle).toHaveTextContent(en.assistantMemoryOff);
    expect(toggle).toHaveAttribute("aria-checked", "false");
  });

  it("shapes a queued request from the state the one before it left: a double click toggles twice, a double delete deletes once", async () => {
    const { f, notify } = await open(memories(2));
    f.answer("PUT /api/user/memories/settings", json(memories(2, { enabled: false })), json(memories(2)));
    const toggle = screen.getByRole("switch");
    fireEvent.click(toggle);
    fireEvent.click(toggle);
    await settle();
    expect(f.calls.slice(1).map((c) => c.body)).toEqual([{ enabled: false }, { enabled: true }]);
    expect(toggle).toHaveAttribute("aria-checked", "true");

    f.answer("DELETE /api/user/memories/m0", json({ ...memories(2), memories: [memories(2).memories[1]] }));
    const bin = screen.getAllByRole("button", { name: en.assistantMemoryDelete })[0];
    fireEvent.click(bin);
    fireEvent.click(bin);
    await settle();
    expect(f.calls.filter((c) => c.method === "DELETE").map((c) => c.path)).toEqual(["/api/user/memories/m0"]);
    expect(notify.mock.calls).toEqual([
      [en.assistantMemorySaved, "success"],
      [en.assistantMemorySaved, "success"],
      [en.assistantMemorySaved, "success"],
    ]);
    expect(screen.getByText("1 / 40 memories")).toBeInTheDocument();
  });

  it("shows the empty-list text and limits fields to the answer's longest text", async () => {
    await open(memories(0, { max_text_chars: 12 }));
    expect(screen.getByText(en.assistantMemoryEmpty)).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: en.assistantMemoryAdd })).toHaveAttribute("maxLength", "12");
  });
});
